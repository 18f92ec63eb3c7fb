// Prickel's cost per frame at 120 beats per minute with every step set (level and flam), against
// the least any two-output instrument does per block: clear one buffer and copy it to the other.
// Prints both and their ratio for each block size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/plughost/PluginInstance.h"

namespace {

// Times one plug-in call per iteration against a memset and memcpy of the same block size, then
// prints the two side by side. Each benchmark does its setup before its timed loop, so loading and
// allocation stay out of the figures. The reporter keeps each run's time under its benchmark name,
// and main looks the pairs up by name once all runs are done. The sizes here must therefore match
// the Arg values at the registrations, or a size gets no ratio line.
const int kBlockSizes[] = {64, 512, 4096};

// Returns null after printing the reason when the plug-in does not load; the caller owns the
// instance otherwise.
std::unique_ptr<plughost::PluginInstance> loadBusyPrickel(int32 block) {
    std::string error;
    auto plugin = plughost::PluginInstance::load(PRICKEL_PATH, &error);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(block);
    // Parameters s and 32 + s belong to the same step, so the loop fills 0 to 63 and leaves 64 for
    // the loop length.
    for (int s = 0; s < 32; ++s) {
        plugin->setParam(s, 1.0f);
        plugin->setParam(32 + s, 1.0f);
    }
    plugin->setParam(64, 1.0f);  // loop over all 32 steps
    plugin->resume();
    plugin->transport.tempo = 120.0;
    return plugin;
}

void Prickel(benchmark::State& state) {
    const auto block = static_cast<int32>(state.range(0));
    auto plugin = loadBusyPrickel(block);
    if (!plugin) {
        // A run marked this way is passed over by ReportRuns, so its block size drops out of the
        // closing table.
        state.SkipWithError("Prickel did not load");
        return;
    }
    std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    // The same instance runs on from block to block, so the time is an average over the stretch of
    // pattern played.
    for (auto _ : state) {
        plugin->processReplacing(inputs, outputs, block);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void ZeroAndCopy(benchmark::State& state) {
    const auto block = static_cast<std::size_t>(state.range(0));
    std::vector<float> outLeft(block), outRight(block);
    for (auto _ : state) {
        benchmark::DoNotOptimize(outLeft.data());
        std::memset(outLeft.data(), 0, block * sizeof(float));
        // Makes the compiler treat the zeros as stored and possibly changed, so the copy has to
        // read the left buffer instead of becoming a second clear.
        benchmark::ClobberMemory();
        std::memcpy(outRight.data(), outLeft.data(), block * sizeof(float));
        benchmark::DoNotOptimize(outRight.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block));
}

// Keeps the time per iteration of every run so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Aggregates and failed runs are left out; with repetitions the last one overwrites the
    // earlier ones under the same name.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

// The nanosecond unit matters beyond the console, since GetAdjustedRealTime returns times in it
// and main prints them as nanoseconds.
BENCHMARK(Prickel)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kNanosecond);
BENCHMARK(ZeroAndCopy)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nns per frame at 120 BPM, 44100 Hz, every step set (goal: ratio at most 3)\n");
    for (int block : kBlockSizes) {
        char prickelName[32], referenceName[32];
        std::snprintf(prickelName, sizeof prickelName, "Prickel/%d", block);
        std::snprintf(referenceName, sizeof referenceName, "ZeroAndCopy/%d", block);
        const auto prickel = reporter.nanoseconds.find(prickelName);
        const auto reference = reporter.nanoseconds.find(referenceName);
        // A benchmark filter or a failed load leaves one of the pair absent.
        if (prickel == reporter.nanoseconds.end() || reference == reporter.nanoseconds.end()) continue;
        // An iteration is one block, so 2048 ns at block 512 prints as 4.0000 per frame; the ratio
        // needs no division because both sides cover the same frames.
        std::printf("block %5d: Prickel %.4f, zero and copy %.4f, ratio %.2f\n", block, prickel->second / block,
                    reference->second / block, prickel->second / reference->second);
    }
    return 0;
}
