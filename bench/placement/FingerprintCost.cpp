// What the fingerprint costs on the audio thread, against LSP Trigger Stereo and Drumlet2 itself on
// the same drum-like input (a hit four times a second, as engine_bench plays), in one run:
//   Push        the band filters over every sample, blocks of 512, at 44.1 and 96 kHz;
//   Judge       one stroke described and scored when its mark falls due, at 44.1 and 96 kHz;
//   Drumlet2    at its defaults, and with the look-ahead at 10 ms (the hit finder's path, which the
//               fingerprint would join), one stereo sample;
//   LspTrigger  at its defaults.
// Prints ns per frame, and the fingerprint's share against LSP Trigger with a judge four and
// twenty times a second (the candidates of a permissive level).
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
#include "tools/plughost/PluginInstance.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/StrokeFingerprint.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/engine/StrokeModel.h"

namespace {

// Frames handled by one iteration of Push and of Plugin. Reporter divides their times by it, so an
// iteration that processed any other number of frames would give a wrong cost per frame.
constexpr int32 kBlock = 512;
constexpr int kInputSeconds = 4;
// The random number in the name keeps runs at the same time from sharing a folder. main deletes it
// once the benchmarks are done.
const std::string kSampleFolder =
    (std::filesystem::temp_directory_path() / ("drumlet2-fingerprint-cost-" + std::to_string(std::random_device{}())))
        .string();

// Decaying low sine plus noise four times a second, like a kick with some snare in it.
std::vector<float> drumInput(double rate, double hz = 60.0) {
    const auto frames = static_cast<size_t>(kInputSeconds * rate);
    std::vector<float> in(frames);
    std::uint32_t noise = 12345;
    const auto spacing = static_cast<size_t>(rate / 4);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i % spacing) / rate;
        // Unsigned arithmetic wraps modulo 2^32, and the fixed start gives the same noise on each
        // call, so the left and right inputs of Plugin differ only in their sine. The upper 24
        // bits divided by 2^23, less 1, lie in [-1, 1).
        noise = noise * 1664525u + 1013904223u;
        const double n = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        // The weights 0.7 and 0.3 add up to 1, so the signal stays within 0.9 either way. With a
        // time constant of 30 ms a stroke has fallen to about 0.00024 of its start when the next
        // one comes 250 ms later.
        in[i] = static_cast<float>(0.9 * std::exp(-t / 0.03) * (0.7 * std::sin(2 * M_PI * hz * t) + 0.3 * n));
    }
    return in;
}

// Strokes 1 to 14 of the 16 in drumInput, counted from 0, as frame positions: 11025 to 154350 at
// 44100 Hz. Leaving out the first and the last gives each onset at least a quarter of a second of
// input on both sides.
std::vector<std::int64_t> hitsOf(double rate) {
    std::vector<std::int64_t> onsets;
    for (int k = 1; k < kInputSeconds * 4 - 1; ++k) onsets.push_back(static_cast<std::int64_t>(k * rate / 4));
    return onsets;
}

void Push(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const std::vector<float> input = drumInput(rate);
    StrokeFingerprint fingerprint;
    if (!fingerprint.prepare(static_cast<float>(rate), kBlock, 10.0f)) return state.SkipWithError("no memory");
    size_t at = 0;
    for (auto _ : state) {
        fingerprint.push(input.data() + at, kBlock);
        benchmark::ClobberMemory();
        at += kBlock;
        // Wraps before a block would read past the end. At 44100 Hz the input has 176400 frames,
        // so 344 blocks are played and the last 272 frames are not; at 96000 Hz exactly 750 blocks
        // fit.
        if (at + kBlock > input.size()) at = 0;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void Judge(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const std::vector<float> input = drumInput(rate);
    const std::vector<std::int64_t> onsets = hitsOf(rate);
    // A model of three bleed templates, the most the judge weighs: learned from the hits and from
    // strokes of a higher pitch laid between them.
    std::vector<float> learning = input;
    const std::vector<float> other = drumInput(rate, 400.0);
    std::vector<std::int64_t> all = onsets;
    // Each added stroke starts an eighth of a second after a hit, when the hit has decayed to
    // about 0.016 of its start, so the added one stands out at a scale of 0.2. It lasts half the
    // spacing and ends where the next hit begins.
    for (std::int64_t onset : onsets) {
        const auto half = static_cast<std::int64_t>(rate / 8);
        for (std::int64_t i = 0; i < half && onset + half + i < std::ssize(learning); ++i)
            learning[static_cast<size_t>(onset + half + i)] += 0.2f * other[static_cast<size_t>(i)];
        all.push_back(onset + half);
    }
    // The added onsets were appended behind all the hits; sorting puts the two kinds in
    // alternating time order.
    std::sort(all.begin(), all.end());
    StrokeLearner learner;
    learner.addTrack(learning.data(), std::ssize(learning), static_cast<float>(rate), all);
    StrokeModel model;
    if (!learner.learn(model)) return state.SkipWithError("nothing learned");
    StrokeFingerprint fingerprint;
    if (!fingerprint.prepare(static_cast<float>(rate), static_cast<int32>(input.size()), 10.0f)) return state.SkipWithError("no memory");
    // The whole input goes in once, before timing starts, so the loop measures describing and
    // scoring without the band filters. That is why prepare is given the input's full length here
    // and not kBlock.
    fingerprint.push(input.data(), static_cast<int32>(input.size()));
    float features[StrokeFingerprint::kFeatures];
    float sink = 0.0f;
    size_t next = 0;
    for (auto _ : state) {
        // describe runs as an argument of score, so it has filled features before score reads
        // them. One iteration is one judge, which is why Reporter does not divide these times by
        // kBlock.
        sink += model.score(features, fingerprint.describe(onsets[next], features));
        benchmark::DoNotOptimize(sink);
        if (++next == onsets.size()) next = 0;
    }
    // Shown beside the timing, so a reader can check how many templates the measured scores really
    // weighed.
    state.counters["bleed templates"] = model.bleedCount();
}

// Returns null when the plug-in, or the sample for Drumlet2, cannot be loaded. The lookahead is a
// parameter value, not milliseconds: 1.0 stands for the 10 ms case. It is ignored unless drumlet
// is set.
std::unique_ptr<plughost::PluginInstance> loadPlugin(const char* path, bool drumlet, float lookahead) {
    std::string error;
    auto plugin = plughost::PluginInstance::load(path, &error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(kBlock);
    if (drumlet) {
        plugin->setParam(kLookahead, lookahead);
        std::error_code made;
        std::filesystem::create_directories(kSampleFolder, made);
        // One second of stereo with time constants of 0.25 s on the left and 0.2 s on the right,
        // at slightly different pitches, so the two channels are not copies of each other.
        std::vector<std::vector<float>> channels(2, std::vector<float>(44100));
        for (int i = 0; i < 44100; ++i) {
            channels[0][static_cast<size_t>(i)] = static_cast<float>(std::exp(-i / 11025.0) * std::sin(2 * M_PI * 50 * i / 44100.0));
            channels[1][static_cast<size_t>(i)] = static_cast<float>(std::exp(-i / 8820.0) * std::sin(2 * M_PI * 55 * i / 44100.0));
        }
        const std::string sample = kSampleFolder + "/sample.wav";
        if (!drumlet::writeSampleFile(sample, channels) || !drumlet::loadSamples(*plugin, {sample})) return nullptr;
    }
    plugin->processLevel = 2;  // realtime
    plugin->resume();
    return plugin;
}

// The library may call this function several times while it settles on an iteration count, and
// each call loads a new plug-in. Loading and making the inputs stay outside the timed loop.
void Plugin(benchmark::State& state, const char* path, bool drumlet, float lookahead) {
    auto plugin = loadPlugin(path, drumlet, lookahead);
    if (!plugin) return state.SkipWithError("the plug-in did not load");
    const std::vector<float> left = drumInput(44100.0), right = drumInput(44100.0, 62.0);
    std::vector<float> outLeft(kBlock), outRight(kBlock);
    float* outputs[2] = {outLeft.data(), outRight.data()};
    size_t at = 0;
    for (auto _ : state) {
        float* inputs[2] = {const_cast<float*>(left.data()) + at, const_cast<float*>(right.data()) + at};
        plugin->processReplacing(inputs, outputs, kBlock);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
        at += kBlock;
        if (at + kBlock > left.size()) at = 0;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Prints the usual table and keeps each run's time for the summary in main. The stored values are
// nanoseconds only because each benchmark is registered with that unit. Failed runs and aggregates
// are not stored.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nanoseconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / (run.benchmark_name().rfind("Judge", 0) == 0 ? 1 : kBlock);
    }
    // Gives 0 for a benchmark that failed or was filtered out, so callers must test a value before
    // dividing by it.
    double of(const std::string& name) const {
        const auto found = nanoseconds.find(name);
        return found == nanoseconds.end() ? 0.0 : found->second;
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

BENCHMARK(Push)->Arg(44100)->Arg(96000)->Unit(benchmark::kNanosecond);
BENCHMARK(Judge)->Arg(44100)->Arg(96000)->Unit(benchmark::kNanosecond);
// The second argument becomes part of the name, as in Plugin/Drumlet2Defaults, and main looks
// results up by that exact text.
BENCHMARK_CAPTURE(Plugin, Drumlet2Defaults, DRUMLET2_PATH, true, 0.0f)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(Plugin, Drumlet2Lookahead10, DRUMLET2_PATH, true, 1.0f)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(Plugin, LspTrigger, LSP_TRIGGER_PATH, false, 0.0f)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code removed;
    std::filesystem::remove_all(kSampleFolder, removed);

    const double lsp = reporter.of("Plugin/LspTrigger");
    const double defaults = reporter.of("Plugin/Drumlet2Defaults"), lookahead = reporter.of("Plugin/Drumlet2Lookahead10");
    std::printf("\nns per frame at 44100 Hz, blocks of %d: LSP Trigger Stereo %.2f, Drumlet2 defaults %.2f, with the "
                "look-ahead at 10 ms %.2f\n", kBlock, lsp, defaults, lookahead);
    for (int rate : {44100, 96000}) {
        const double push = reporter.of("Push/" + std::to_string(rate)), judge = reporter.of("Judge/" + std::to_string(rate));
        std::printf("fingerprint at %d Hz: the band filters %.2f ns per frame, a judge %.0f ns", rate, push, judge);
        // The plug-ins are measured at 44100 Hz alone, so the share of LSP Trigger is given only
        // for that rate.
        if (lsp > 0.0 && rate == 44100)
            for (int perSecond : {4, 20}) {
                // judge is the time of one call, so it is spread over the frames of a second: at
                // 20 calls a second and 44100 Hz, a judge of 2205 ns would add 1 ns per frame.
                const double frame = push + judge * perSecond / rate;
                std::printf("; %d judges a second: %.2f ns per frame, %.3f of LSP Trigger", perSecond, frame, frame / lsp);
            }
        std::printf("\n");
    }
    if (lsp > 0.0 && lookahead > 0.0) {
        // Adds separately measured costs, so it needs Push and Judge to have run at 44100 Hz; a
        // missing one counts as 0.
        const double on = lookahead + reporter.of("Push/44100") + reporter.of("Judge/44100") * 20 / 44100;
        std::printf("Drumlet2 with the look-ahead and the fingerprint (20 judges a second), estimated: %.2f ns per frame, "
                    "%.3f of LSP Trigger (goal at most 0.6)\n", on, on / lsp);
    }
    return 0;
}
