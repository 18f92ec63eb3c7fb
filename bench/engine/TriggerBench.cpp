// Drumlet2's cost per frame against LSP Trigger Stereo at its defaults, on the same drum-like input
// (a hit four times a second), in one run:
//   defaults  Drumlet2 at its defaults with one stereo sample;
//   worst     all three detector filters and the tone filter on, nine samples in "dynastack" with
//             crossfade, both voices sounding;
//   match     the defaults with "Match" on (50 %, the fingerprint learned from the input's own hits)
//             and the 10 ms look-ahead it needs;
//   tail      the worst setting, with the sound fading when a hit ends, on silence ten seconds after
//             its last hit, against the same on silence that never held a hit: the detector and tone
//             filters have decayed as far as they ever will, and must not have got slower for it.
//   decay     the detector and tone filters by themselves, the 8192 samples after an impulse, in which
//             a recursion left alone sinks into denormal numbers, against the same on a state of silence.
// Prints ns per frame and the ratios at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/DrumletSamples.h"
#include "tools/plughost/AnalyzeFingerprint.h"
#include "trigger/engine/ChebyshevFilter.h"
#include "trigger/engine/PeakFilter.h"
#include "trigger/engine/ToneFilter.h"
#include "tools/plughost/PluginInstance.h"

namespace {

constexpr int32 kBlock = 512;
constexpr float kRate = 44100.0f;
constexpr int kHitSpacing = 11025;        // four hits a second
constexpr int kInputBlocks = 345;         // about four seconds
// A folder of this run's own, so that runs side by side never time each other's half-written samples.
const std::string kSampleFolder =
    (std::filesystem::temp_directory_path() / ("drumlet2-engine-bench-" + std::to_string(std::random_device{}())))
        .string();

struct Input {
    std::vector<float> left, right;
};

// Decaying low sine plus noise, like a kick with some snare in it.
const Input& drumInput() {
    static Input input = [] {
        Input in;
        const int frames = kInputBlocks * kBlock;
        in.left.resize(frames);
        in.right.resize(frames);
        std::uint32_t noise = 12345;
        for (int i = 0; i < frames; ++i) {
            const double t = (i % kHitSpacing) / 44100.0;
            noise = noise * 1664525u + 1013904223u;
            const double n = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
            const double envelope = 0.9 * std::exp(-t / 0.03);
            in.left[i] = static_cast<float>(envelope * (0.7 * std::sin(2 * M_PI * 60 * t) + 0.3 * n));
            in.right[i] = static_cast<float>(envelope * (0.7 * std::sin(2 * M_PI * 62 * t) + 0.3 * n));
        }
        return in;
    }();
    return input;
}

// Stereo samples of a second, each a little different.
std::vector<std::string> sampleFiles(int count) {
    std::vector<std::string> paths;
    std::error_code error;
    std::filesystem::create_directories(kSampleFolder, error);
    if (error) return paths;
    for (int k = 0; k < count; ++k) {
        std::vector<std::vector<float>> channels(2, std::vector<float>(44100));
        for (int i = 0; i < 44100; ++i) {
            const double t = i / 44100.0;
            channels[0][i] = static_cast<float>(std::exp(-t * 4) * std::sin(2 * M_PI * (50 + 10 * k) * t));
            channels[1][i] = static_cast<float>(std::exp(-t * 5) * std::sin(2 * M_PI * (55 + 10 * k) * t));
        }
        const std::string path = kSampleFolder + "/sample" + std::to_string(k) + ".wav";
        if (!drumlet::writeSampleFile(path, channels)) return {};
        paths.push_back(path);
    }
    return paths;
}

enum class Setup { Defaults, Worst, Match, Lsp };

// The fingerprint of the input's hits, as analyze learns it from a track.
StrokeModel inputFingerprint() {
    const Input& input = drumInput();
    plughost::Audio audio;
    audio.sampleRate = kRate;
    audio.channels = {input.left, input.right};
    std::vector<long long> onsets;
    for (long long at = 0; at < static_cast<long long>(input.left.size()); at += kHitSpacing) onsets.push_back(at);
    StrokeModel model;
    if (!plughost::learnFingerprint(plughost::detectorInput(audio, 1.0f), kRate, onsets, model))
        std::fprintf(stderr, "the fingerprint was not learned\n");
    return model;
}

std::unique_ptr<plughost::PluginInstance> loadPlugin(Setup setup, bool fading = false) {
    std::string error;
    auto plugin = plughost::PluginInstance::load(setup == Setup::Lsp ? LSP_TRIGGER_PATH : DRUMLET2_PATH, &error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    plugin->setSampleRate(kRate);
    plugin->setBlockSize(kBlock);
    if (setup == Setup::Worst) {
        plugin->setParam(0, 0.2f);   // low cut
        plugin->setParam(1, 0.6f);   // high cut
        plugin->setParam(3, 0.7f);   // peak gain
        plugin->setParam(8, 1.0f);   // trigger smooth 50 ms: the release voice fades for most of a beat
        plugin->setParam(16, 0.5f);  // filter mod: the tone filters run
        plugin->setParam(18, 0.8f);  // dynastack
        plugin->setParam(19, 0.5f);  // crossfade 50 %
        if (fading) plugin->setParam(10, 0.0f);  // play mode 0: the sound fades when the hit ends
    }
    if (setup != Setup::Lsp) {
        const auto paths = sampleFiles(setup == Setup::Worst ? 9 : 1);
        if (paths.empty() || !drumlet::loadSamples(*plugin, paths)) {
            std::fprintf(stderr, "Drumlet2 did not take the samples\n");
            return nullptr;
        }
    }
    if (setup == Setup::Match) {
        const std::vector<std::uint8_t> chunk = plughost::chunkWithFingerprint(plugin->getChunk(true), inputFingerprint());
        if (chunk.empty() || !plugin->setChunk(chunk, true)) {
            std::fprintf(stderr, "Drumlet2 did not take the fingerprint\n");
            return nullptr;
        }
        plugin->setParam(kLookahead, 1.0f);  // 10 ms
        plugin->setParam(kMatch, 0.5f);
    }
    plugin->processLevel = 2;  // realtime
    plugin->resume();
    return plugin;
}

void runBlocks(benchmark::State& state, plughost::PluginInstance& plugin, bool silent) {
    const Input& input = drumInput();
    std::vector<float> zeros(kBlock, 0.0f), outLeft(kBlock), outRight(kBlock);
    float* outputs[2] = {outLeft.data(), outRight.data()};
    int block = 0;
    for (auto _ : state) {
        float* inputs[2] = {silent ? zeros.data() : const_cast<float*>(input.left.data()) + block * kBlock,
                            silent ? zeros.data() : const_cast<float*>(input.right.data()) + block * kBlock};
        plugin.processReplacing(inputs, outputs, kBlock);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
        if (++block == kInputBlocks) block = 0;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void Benchmark(benchmark::State& state, Setup setup) {
    auto plugin = loadPlugin(setup);
    if (!plugin) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    runBlocks(state, *plugin, false);
}

// After hits, ten seconds of silence before timing: by then every recursion has decayed as far as it
// ever will.
void SilentTail(benchmark::State& state, bool afterHits) {
    auto plugin = loadPlugin(Setup::Worst, true);
    if (!plugin) {
        state.SkipWithError("Drumlet2 did not load");
        return;
    }
    std::vector<float> zeros(kBlock, 0.0f), outLeft(kBlock), outRight(kBlock);
    float* outputs[2] = {outLeft.data(), outRight.data()};
    if (afterHits) {
        const Input& input = drumInput();
        for (int b = 0; b < kHitSpacing / kBlock + 1; ++b) {
            float* inputs[2] = {const_cast<float*>(input.left.data()) + b * kBlock,
                                const_cast<float*>(input.right.data()) + b * kBlock};
            plugin->processReplacing(inputs, outputs, kBlock);
        }
    }
    float* silence[2] = {zeros.data(), zeros.data()};
    for (int b = 0; b < 10 * 44100 / kBlock; ++b) plugin->processReplacing(silence, outputs, kBlock);
    runBlocks(state, *plugin, true);
}

// The detector chain of the busiest setting and a dark tone filter, as the processing runs them.
struct FilterChain {
    ChebyshevFilter lowCut, highCut;
    PeakFilter peak;
    ToneFilter tone;
    FilterChain() {
        lowCut.configure(0.01f, true, 10.0f);
        highCut.configure(0.18f, false, 10.0f);
        peak.configure(0.0756f, 9.6f, 0.5f, 4);
        tone.setCutoff(0.05f);
    }
    float run(float x) { return tone.process(peak.process(highCut.process(lowCut.process(x)))); }
};

void FilterDecay(benchmark::State& state, bool afterImpulse) {
    constexpr int kTail = 8192;
    float sink = 0.0f;
    for (auto _ : state) {
        // Left alone, the low cut's recursion falls under 1e-38 some 2100 samples after the impulse,
        // takes the filters after it along and stays among the denormals for good.
        FilterChain chain;
        sink += chain.run(afterImpulse ? 1.0f : 0.0f);
        for (int i = 0; i < kTail; ++i) sink += chain.run(0.0f);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kTail);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nanoseconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / (run.benchmark_name().rfind("FilterDecay", 0) == 0 ? 8192 : kBlock);
    }
    double perFrame(const std::string& name) const {
        const auto found = nanoseconds.find(name);
        return found == nanoseconds.end() ? 0.0 : found->second;
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

BENCHMARK_CAPTURE(Benchmark, Drumlet2Defaults, Setup::Defaults)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(Benchmark, Drumlet2Worst, Setup::Worst)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(Benchmark, Drumlet2Match, Setup::Match)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(Benchmark, LspTrigger, Setup::Lsp)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(SilentTail, AfterHits, true)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(SilentTail, NeverHit, false)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(FilterDecay, AfterImpulse, true)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(FilterDecay, FromSilence, false)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double defaults = reporter.perFrame("Benchmark/Drumlet2Defaults");
    const double worst = reporter.perFrame("Benchmark/Drumlet2Worst");
    const double match = reporter.perFrame("Benchmark/Drumlet2Match");
    const double lsp = reporter.perFrame("Benchmark/LspTrigger");
    const double tail = reporter.perFrame("SilentTail/AfterHits");
    const double fresh = reporter.perFrame("SilentTail/NeverHit");
    std::printf("\nns per frame at 44100 Hz, blocks of %d, a hit four times a second\n", kBlock);
    std::printf("Drumlet2 defaults %.2f, worst case %.2f, with Match %.2f, LSP Trigger Stereo %.2f\n", defaults, worst,
                match, lsp);
    if (lsp > 0.0) {
        std::printf("ratio (a) defaults / LSP: %.3f (goal at most 0.5)\n", defaults / lsp);
        std::printf("ratio (b) worst case / LSP: %.3f (goal at most 1.0)\n", worst / lsp);
        std::printf("ratio (c) with Match / LSP: %.3f (goal at most 0.6)\n", match / lsp);
    }
    if (fresh > 0.0)
        std::printf("silent tail after hits / silence never hit: %.3f (about 1: no denormal slowdown)\n", tail / fresh);
    const double decaying = reporter.perFrame("FilterDecay/AfterImpulse");
    const double silent = reporter.perFrame("FilterDecay/FromSilence");
    if (silent > 0.0)
        std::printf("filters decaying after an impulse / on silence: %.3f (about 1: no denormal slowdown)\n",
                    decaying / silent);
    return 0;
}
