// How well the settings plughost analyze suggests find the hits of drum tracks of recorded kit
// samples with bleed, with nothing set by hand: per track, the hits found, missed and false when
// Drumlet2 renders with the suggestion, and the suggestion itself.
//
//   analyze_bench [--work DIR] [--track NAME]... [--bars N] [--set NAME=VALUE]...
//
// --set hands analyze a setting to keep, as a user would, and so the render too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/Placement.h"

using namespace placement;

namespace {

// The marker heard alone at unity, as in placement_bench; none of these touch the detection.
const std::vector<Setting> measuring = {
    {"Dry Level", 0.0}, {"Wet Level", 0.5}, {"Level Mod", 1.0}, {"Filter Mod", 0.0}, {"Pitch Mod", 0.5}};

struct TrackPlan {
    TrackSpec (*make)(const Kit&, double, int, std::uint64_t);
    const Kit* kit;
    double rate;
    std::uint64_t seed;
};

// The settings of the line that starts with --set: each `--set "NAME=VALUE"`.
bool parseSuggestion(const std::string& output, std::vector<Setting>& settings, std::string& line) {
    std::istringstream lines(output);
    while (std::getline(lines, line)) {
        if (line.rfind("--set", 0) != 0) continue;
        for (size_t at = line.find("--set \""); at != std::string::npos; at = line.find("--set \"", at)) {
            const size_t begin = at + 7, end = line.find('"', begin);
            if (end == std::string::npos) return false;
            const std::string text = line.substr(begin, end - begin);
            const size_t equals = text.rfind('=');
            if (equals == std::string::npos) return false;
            settings.push_back({text.substr(0, equals), std::atof(text.c_str() + equals + 1)});
            at = end;
        }
        return !settings.empty();
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = "placement-work";
    std::vector<std::string> only;
    int bars = 16;
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
        else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--bars") && i + 1 < argc) bars = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--set") && i + 1 < argc) given.insert(given.end(), {"--set", argv[++i]});
        else {
            std::fprintf(stderr, "usage: analyze_bench [--work DIR] [--track NAME]... [--bars N] [--set NAME=VALUE]...\n");
            return 2;
        }
    }
    // The tracks of placement_bench.
    const TrackPlan plans[] = {
        {kickTrack, &blackPearlKit(), 44100, 11}, {snareTrack, &blackPearlKit(), 44100, 12},
        {tomTrack, &blackPearlKit(), 44100, 13},  {kickTrack, &milloKit(), 48000, 21},
        {snareTrack, &milloKit(), 48000, 22},     {tomTrack, &milloKit(), 48000, 23},
    };
    std::printf("Match: a replacement start within %.0f ms before to %.0f ms after a true onset, closest pairs "
                "first.\n\n%-20s %5s %5s %6s %5s %7s %7s %8s  %s\n",
                MatchRule{}.earlyMs, MatchRule{}.lateMs, "track", "hits", "found", "missed", "false", "found%",
                "false%", "analyze", "suggestion");
    int totalHits = 0, totalFound = 0, totalFalse = 0, failures = 0;
    std::string error;
    for (const TrackPlan& plan : plans) {
        KitSamples samples;
        if (!loadKit(*plan.kit, plan.rate, work + "/kits", samples, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const Track track = buildTrack(plan.make(*plan.kit, plan.rate, bars, plan.seed), samples);
        bool wanted = only.empty();
        for (const std::string& name : only) wanted |= track.name == name;
        if (!wanted) continue;
        if (!writeTrack(track, work + "/tracks", &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::string trackWav = work + "/tracks/" + track.name + ".wav";
        const std::string marker = work + "/marker-" + std::to_string(static_cast<int>(track.rate)) + ".wav";
        if (!plughost::writeFloatWav(marker, markerSample(track.rate), &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::string log, line;
        const auto before = std::chrono::steady_clock::now();
        std::vector<std::string> command = {PLUGHOST_PATH, "analyze", DRUMLET2_PATH, "--in", trackWav};
        command.insert(command.end(), given.begin(), given.end());
        const int status = runProgram(command, &log);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        std::vector<Setting> suggestion;
        if (status != 0 || !parseSuggestion(log, suggestion, line)) {
            std::printf("%-20s no suggestion: %s\n", track.name.c_str(), log.c_str());
            ++failures;
            continue;
        }
        std::vector<Setting> settings = measuring;
        settings.insert(settings.end(), suggestion.begin(), suggestion.end());
        plughost::Audio output;
        if (!renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, trackWav, marker, settings, work + "/analyzed-" + track.name + ".wav",
                            output, &error)) {
            std::printf("%-20s not measured: %s\n", track.name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        const Figures f = measure(track.truth, readStarts(output, markerLength(track.rate)), track.rate);
        std::printf("%-20s %5d %5d %6d %5d %6.1f%% %6.1f%% %7.2fs  %s\n", track.name.c_str(), f.hits, f.found, f.missed,
                    f.falseHits, 100.0 * f.found / f.hits, 100.0 * f.falseHits / f.hits, seconds, line.c_str());
        std::fflush(stdout);
        totalHits += f.hits;
        totalFound += f.found;
        totalFalse += f.falseHits;
    }
    if (totalHits > 0)
        std::printf("%-20s %5d %5d %6d %5d %6.1f%% %6.1f%%\n", "all", totalHits, totalFound, totalHits - totalFound,
                    totalFalse, 100.0 * totalFound / totalHits, 100.0 * totalFalse / totalHits);
    return failures ? 1 : 0;
}
