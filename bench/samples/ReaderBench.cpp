// Loading a sample (decoding and the peak overviews) from a 60-second stereo 24-bit 48 kHz WAV and
// the same as AIFF, beside libsndfile reading the same files into floats with sf_readf_float, in one
// run. Prints our time over libsndfile's for each, the throughput, and the peak memory of one load.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "trigger/samples/SampleSlot.h"

namespace {

// Bytes held through operator new and new[], and the most held at once since the last reset.
std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* track(void* p) {
    if (!p) return p;
    const std::size_t now = heldBytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}
// Every operator new below takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void untrack(void* p) {
    if (p) heldBytes.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = track(std::malloc(n ? n : 1))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return track(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return track(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept { untrack(p); }
void operator delete[](void* p) noexcept { untrack(p); }
void operator delete(void* p, std::size_t) noexcept { untrack(p); }
void operator delete[](void* p, std::size_t) noexcept { untrack(p); }

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr std::int64_t kFrames = std::int64_t(kRate) * kSeconds;

struct Files {
    std::string folder, wav, aiff;
};
Files files;

void put(std::FILE* f, std::uint64_t v, int n, bool bigEndian) {
    for (int i = 0; i < n; ++i) std::fputc(static_cast<int>(v >> (8 * (bigEndian ? n - 1 - i : i))) & 0xFF, f);
}

// A stereo 24-bit file of noise and a tone, written by hand so that the benchmark needs no tool.
void writeSample(const std::string& path, bool aiff) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(kFrames) * 6;
    if (aiff) {
        std::fputs("FORM", f);
        put(f, 4 + 26 + 16 + dataBytes, 4, true);
        std::fputs("AIFFCOMM", f);
        put(f, 18, 4, true);
        put(f, 2, 2, true);
        put(f, kFrames, 4, true);
        put(f, 24, 2, true);
        const unsigned char rate[10] = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};  // 48000
        std::fwrite(rate, 1, 10, f);
        std::fputs("SSND", f);
        put(f, 8 + dataBytes, 4, true);
        put(f, 0, 8, true);
    } else {
        std::fputs("RIFF", f);
        put(f, 36 + dataBytes, 4, false);
        std::fputs("WAVEfmt ", f);
        put(f, 16, 4, false);
        put(f, 1, 2, false);
        put(f, 2, 2, false);
        put(f, kRate, 4, false);
        put(f, kRate * 6, 4, false);
        put(f, 6, 2, false);
        put(f, 24, 2, false);
        std::fputs("data", f);
        put(f, dataBytes, 4, false);
    }
    std::vector<unsigned char> frames(static_cast<std::size_t>(dataBytes));
    std::uint32_t noise = 12345;
    for (std::int64_t i = 0; i < kFrames * 2; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const std::int32_t s = static_cast<std::int32_t>(((i / 2) % 109) * 60000 - 3270000) + static_cast<std::int32_t>(noise >> 12) - 524288;
        for (int b = 0; b < 3; ++b) frames[i * 3 + b] = static_cast<unsigned char>(s >> (8 * (aiff ? 2 - b : b)));
    }
    std::fwrite(frames.data(), 1, frames.size(), f);
    std::fclose(f);
}

std::int64_t fileBytes(const std::string& path) { return static_cast<std::int64_t>(std::filesystem::file_size(path)); }

void ours(benchmark::State& state, const std::string* path) {
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = heldBytes.load();
        peakBytes = before;
        SampleSlot slot;
        if (slot.loadFile(path->c_str()) == 0.0 || slot.frameCount != kFrames) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(slot.channelData[0]);
        peak = peakBytes.load() - before;
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(*path));
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["file_MB"] = static_cast<double>(fileBytes(*path)) / 1e6;
}

void sndfile(benchmark::State& state, const std::string* path) {
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path->c_str(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError("sf_open failed");
            break;
        }
        std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
        if (sf_readf_float(file, samples.data(), info.frames) != kFrames) state.SkipWithError("short read");
        benchmark::DoNotOptimize(samples.data());
        sf_close(file);
    }
    state.SetBytesProcessed(state.iterations() * fileBytes(*path));
}

// The console's lines, then the ratios of the pairs run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The median of repetitions when there are any, else the single run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred) {
                std::string name = run.benchmark_name();
                name = name.substr(0, name.rfind("/real_time"));
                times[name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* format : {"wav", "aiff"}) {
            const std::string our = std::string("load_") + format + "/ours", their = std::string("load_") + format + "/libsndfile";
            if (times.count(our) && times.count(their))
                std::printf("%s: our time / libsndfile's = %.3f\n", format, times[our] / times[their]);
        }
    }

private:
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Both readers run with the same allocator settings, which keep freed memory for the next load:
    // otherwise whichever runs first pays the kernel for fresh pages at every load (about 25 ms for
    // the 40 MB one of our loads holds at its peak), and the figures measure that instead of reading.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    files.folder = (std::filesystem::temp_directory_path() / ("drumlet-reader-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(files.folder);
    files.wav = files.folder + "/sample.wav";
    files.aiff = files.folder + "/sample.aiff";
    writeSample(files.wav, false);
    writeSample(files.aiff, true);
    // One load of each file first, so that neither reader finds the file or the allocator cold.
    for (const std::string* path : {&files.wav, &files.aiff}) {
        SampleSlot warm;
        warm.loadFile(path->c_str());
    }
    benchmark::RegisterBenchmark("load_wav/ours", ours, &files.wav)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("load_wav/libsndfile", sndfile, &files.wav)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("load_aiff/ours", ours, &files.aiff)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("load_aiff/libsndfile", sndfile, &files.aiff)->Unit(benchmark::kMillisecond)->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(files.folder);
    return 0;
}
