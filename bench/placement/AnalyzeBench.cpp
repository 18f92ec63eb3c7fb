// How well the settings plughost analyze suggests find the hits of drum tracks of recorded kit
// samples with bleed, with nothing set by hand: per track, the hits found, missed and false when
// Drumlet2 renders with the suggestion, and the suggestion itself.
//
//   analyze_bench [--work DIR] [--track NAME]... [--bars N] [--set NAME=VALUE]... [--oracle]
//
// --set hands analyze a setting to keep, as a user would, and so the render too. --oracle measures
// instead what the detector can reach on each track when the true onsets are known: see oracle().
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/Placement.h"
#include "tools/plughost/Analysis.h"

using namespace placement;

namespace {

int fail(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

// The settings of the line that starts with --set: each `--set "NAME=VALUE"`.
bool parseSuggestion(const std::string& output, std::vector<Setting>& settings, std::string& line) {
    // line is also a result: when the function succeeds it still holds the suggestion line, which
    // main prints at the end of the track's row. Lines after the first that starts with --set are
    // not looked at.
    std::istringstream lines(output);
    while (std::getline(lines, line)) {
        if (line.rfind("--set", 0) != 0) continue;
        for (size_t at = line.find("--set \""); at != std::string::npos; at = line.find("--set \"", at)) {
            // 7 is the length of --set, the space and the opening quote. For --set "Peak
            // Gain=0.75" at 0 the text runs from 7 up to the quote at 21.
            const size_t begin = at + 7, end = line.find('"', begin);
            if (end == std::string::npos) return false;
            const std::string text = line.substr(begin, end - begin);
            // The last equals sign splits the pair, so a name may hold one itself.
            const size_t equals = text.rfind('=');
            if (equals == std::string::npos) return false;
            settings.push_back({text.substr(0, equals), std::atof(text.c_str() + equals + 1)});
            at = end;
        }
        // A line that starts with --set but has no quoted pair counts as no suggestion.
        return !settings.empty();
    }
    return false;
}


// The values Drumlet2 maps to these readings (its parameter curves), for a track's rate.
double lowCutValue(double hz, double rate) { return std::sqrt(hz / (0.25 * rate)); }
// Inverts hz = 0.5 * rate * value squared: 220 Hz at 44100 gives about 0.1.
double highCutValue(double hz, double rate) { return std::sqrt(hz / (0.5 * rate)); }
// The lowest peak oracle tries, 60 Hz, gives about 0.021 at 48000, so the subtraction stays above
// zero.
double peakFreqValue(double hz, double rate) { return std::sqrt(hz / (0.25 * rate)) - 0.05; }
// -24 to +24 dB spread over 0 to 1: +12 dB gives 0.75.
double peakGainValue(double db) { return (db + 24.0) / 48.0; }
double holdValue(double ms) { return std::sqrt(ms / 999.0); }
// Falls as the reading rises: 1 dB gives 1, 12 dB about 0.31 and 24 dB 0. Under 1 dB the root has
// a negative argument, so oracle has to leave the setting out for off.
double retriggerValue(double db) { return 1.0 - std::sqrt((db - 1.0) / 23.0); }
std::string whole(double value) { return std::to_string(std::lround(value)); }

// One choice of detector filters with the level that scored best for it and the counts at that
// level. A label that is not empty ends in a space, so that further text can be joined to it.
struct Candidate {
    std::vector<Setting> filters;
    std::string label;
    float level = 0;
    int found = 0, falseHits = 0;
};

// Found less three times the false: a false trigger costs more than a miss.
int score(int found, int falseHits) { return found - 3 * falseHits; }

// The best the detector reaches on a track when the true onsets are known. Each detector filter
// (the low and high cuts analyze tries, the peak filter alone at +12 and +24 dB and on the best
// cuts) is rendered once through "Filter Listen"; every level between two of its strokes is scored
// by the strokes over it that lie within 30 ms after an onset. The best (filter, level) pairs are
// then rendered with the marker at several holds and retriggers and measured as the suggestion is.
int oracle(const Track& track, const std::string& work, const std::string& trackWav, const std::string& marker) {
    std::string error;
    const double rate = track.rate;
    const std::string listenWav = work + "/oracle-listen-" + track.name + ".wav";
    std::vector<Candidate> candidates;
    // False means only that a render failed. A filter that lets no stroke through adds no
    // candidate and still returns true, so the search goes on.
    auto tryFilters = [&](const std::vector<Setting>& filters, const std::string& label) -> bool {
        std::vector<Setting> settings = filters;
        settings.push_back({"Filter Listen", 1.0});
        plughost::Audio output;
        if (!renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, trackWav, marker, settings, listenWav, output, &error)) return false;
        std::vector<float> level(output.channels[0].size());
        for (size_t i = 0; i < level.size(); ++i) level[i] = std::min(1.0f, std::fabs(output.channels[0][i]));
        const std::vector<plughost::Stroke> strokes = plughost::findStrokes(level, rate);
        std::vector<float> cuts;
        for (const plughost::Stroke& s : strokes) cuts.push_back(s.level);
        std::sort(cuts.begin(), cuts.end());
        Candidate best;
        for (size_t k = 0; k < cuts.size(); ++k) {
            // The geometric mean lies halfway in dB between two neighbours: 0.1 and 0.4 give 0.2.
            // The first level, a tenth under the weakest stroke, lets them all count; each later k
            // drops the k weakest.
            const float at = k == 0 ? cuts[0] * 0.9f : std::sqrt(cuts[k - 1] * cuts[k]);
            std::vector<VoiceStart> starts;
            for (const plughost::Stroke& s : strokes)
                if (s.level >= at) starts.push_back({s.frame, 1.0f, 1.0f});
            const Figures f = measure(track.truth, starts, rate, MatchRule{5.0, 30.0});
            // The first level is taken whatever its score, as a fresh Candidate scores 0 and would
            // beat every level with a negative score, leaving its empty filters in the list. On a
            // tie the lower level stays.
            if (k == 0 || score(f.found, f.falseHits) > score(best.found, best.falseHits)) best = {filters, label, at, f.found, f.falseHits};
        }
        if (!cuts.empty()) candidates.push_back(best);
        return true;
    };
    const double lowCuts[] = {0, 80, 150, 300, 600};
    const double highCuts[] = {0, 70, 100, 150, 220, 330, 500, 800, 1500};
    const double peaks[] = {60, 100, 150, 220, 330, 500, 800};
    for (double low : lowCuts)
        for (double high : highCuts) {
            // A pair of cuts must leave an octave or more between them: with the low cut at 150
            // Hz, 220 is skipped and 330 tried. That leaves 25 of the 45 pairs.
            if (low > 0 && high > 0 && high < 2.0 * low) continue;
            std::vector<Setting> filters;
            std::string label;
            if (low > 0) {
                filters.push_back({"LowCut Freq", lowCutValue(low, rate)});
                label += "LowCut " + whole(low) + " ";
            }
            if (high > 0) {
                filters.push_back({"HighCut Freq", highCutValue(high, rate)});
                label += "HighCut " + whole(high) + " ";
            }
            if (!tryFilters(filters, label.empty() ? "no filter " : label)) return fail(error);
        }
    auto byScore = [](const Candidate& a, const Candidate& b) { return score(a.found, a.falseHits) > score(b.found, b.falseHits); };
    // Stable, so that equal scores keep the order in which they were tried and a run repeats
    // itself.
    std::stable_sort(candidates.begin(), candidates.end(), byScore);
    // A copy, not references, because tryFilters appends to candidates while these serve as bases.
    const std::vector<Candidate> cutsOnly(candidates.begin(), candidates.begin() + std::min<size_t>(3, candidates.size()));
    // The empty base is the peak filter by itself.
    std::vector<Candidate> bases = {Candidate{{}, "", 0, 0, 0}};
    bases.insert(bases.end(), cutsOnly.begin(), cutsOnly.end());
    // At most 4 bases by 7 frequencies by 2 gains: 56 more listening renders.
    for (const Candidate& base : bases)
        for (double hz : peaks)
            for (double db : {12.0, 24.0}) {
                std::vector<Setting> filters = base.filters;
                filters.push_back({"Peak Freq", peakFreqValue(hz, rate)});
                filters.push_back({"Peak Gain", peakGainValue(db)});
                if (!tryFilters(filters, base.label + "Peak " + whole(hz) + " +" + whole(db) + " ")) return fail(error);
            }
    std::stable_sort(candidates.begin(), candidates.end(), byScore);
    std::printf("%-20s best by strokes: %s level %.1f dB, %d found %d false\n", track.name.c_str(),
                candidates[0].label.c_str(), 20.0 * std::log10(candidates[0].level), candidates[0].found, candidates[0].falseHits);
    // The renders: the best filters, each at its level and 2 dB either side.
    struct Result {
        std::string text;
        int found, falseHits;
    };
    std::vector<Result> results;
    const std::string outWav = work + "/oracle-" + track.name + ".wav";
    // Up to 6 filters by 3 levels by 4 holds by 3 retriggers make 216 renders, which reuse one
    // output file.
    for (size_t c = 0; c < std::min<size_t>(6, candidates.size()); ++c)
        for (double shiftDb : {-2.0, 0.0, 2.0})
            for (double holdMs : {10.0, 20.0, 40.0, 80.0})
                for (double retriggerDb : {0.0, 12.0, 6.0}) {
                    // The shift is a factor: +2 dB turns 0.5 into about 0.63. The cap keeps a
                    // shifted level from passing 1.
                    const double level = std::min(1.0, candidates[c].level * std::pow(10.0, shiftDb / 20.0));
                    std::vector<Setting> settings = markerAlone();
                    settings.insert(settings.end(), candidates[c].filters.begin(), candidates[c].filters.end());
                    settings.push_back({"Trigger Level", level});
                    settings.push_back({"Hold time", holdValue(holdMs)});
                    if (retriggerDb > 0) settings.push_back({"Retrigger", retriggerValue(retriggerDb)});
                    plughost::Audio output;
                    if (!renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, trackWav, marker, settings, outWav, output, &error))
                        return fail(error);
                    // Judged by the default match rule that main uses for the suggestion, so the
                    // two kinds of run can be compared.
                    const Figures f = measure(track.truth, readStarts(output, markerLength(rate)), rate);
                    char text[200];
                    std::snprintf(text, sizeof text, "%slevel %.1f dB, hold %.0f ms, retrigger %s", candidates[c].label.c_str(),
                                  20.0 * std::log10(level), holdMs, retriggerDb > 0 ? whole(retriggerDb).c_str() : "off");
                    results.push_back({text, f.found, f.falseHits});
                }
    const int hits = static_cast<int>(track.truth.size());
    // Whole-number division: 120 hits allow 2 false ones, fewer than 50 allow none.
    const int allowed = hits / 50;  // 2 %
    // most stays null when every render has too many false hits, so its row is printed only if
    // set; balanced takes the first result and then only better ones.
    const Result* most = nullptr;
    const Result* balanced = nullptr;
    for (const Result& r : results) {
        if (r.falseHits <= allowed && (!most || r.found > most->found)) most = &r;
        if (!balanced || score(r.found, r.falseHits) > score(balanced->found, balanced->falseHits)) balanced = &r;
    }
    if (most) std::printf("%-20s %5d %5d %5d  most found within 2 %% false: %s\n", "", hits, most->found, most->falseHits, most->text.c_str());
    std::printf("%-20s %5d %5d %5d  best found - 3 false: %s\n", "", hits, balanced->found, balanced->falseHits, balanced->text.c_str());
    // Shows each track as soon as it is done, also when the output goes to a file.
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = "placement-work";
    std::vector<std::string> only;
    int bars = 16;
    // Kept as argument pairs in the form analyze takes them, so they can be appended to its
    // command unchanged.
    std::vector<std::string> given;
    bool oracleRun = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last fails its test and ends in the usage message
        // with status 2.
        if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
        else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--bars") && i + 1 < argc) bars = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--set") && i + 1 < argc) given.insert(given.end(), {"--set", argv[++i]});
        else if (!std::strcmp(argv[i], "--oracle")) oracleRun = true;
        else {
            std::fprintf(stderr, "usage: analyze_bench [--work DIR] [--track NAME]... [--bars N] [--set NAME=VALUE]... [--oracle]\n");
            return 2;
        }
    }
    if (oracleRun)
        std::printf("What a detector filter, level, hold and retrigger reach when the true onsets are known: hits, "
                    "found, false.\n\n");
    else
        std::printf("Match: a replacement start within %.0f ms before to %.0f ms after a true onset, closest pairs "
                    "first.\n\n%-20s %5s %5s %6s %5s %7s %7s %8s  %s\n",
                    MatchRule{}.earlyMs, MatchRule{}.lateMs, "track", "hits", "found", "missed", "false", "found%",
                    "false%", "analyze", "suggestion");
    int totalHits = 0, totalFound = 0, totalFalse = 0, failures = 0;
    std::string error;
    std::vector<Track> tracks;
    if (!prepareTracks(work, bars, only, tracks, &error)) return fail(error);
    for (const Track& track : tracks) {
        const std::string trackWav = trackPath(work, track);
        const std::string marker = markerPath(work, track.rate);
        if (oracleRun) {
            // A failed render ends the whole oracle run, whereas a failure in the suggestion run
            // is counted and the next track follows.
            if (oracle(track, work, trackWav, marker) != 0) return 1;
            continue;
        }
        std::string log, line;
        const auto before = std::chrono::steady_clock::now();
        std::vector<std::string> command = {PLUGHOST_PATH, "analyze", DRUMLET2_PATH, "--in", trackWav};
        command.insert(command.end(), given.begin(), given.end());
        const int status = runProgram(command, &log);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        std::vector<Setting> suggestion;
        // Both outputs of the program are in log, so the printed row carries its own error text.
        if (status != 0 || !parseSuggestion(log, suggestion, line)) {
            std::printf("%-20s no suggestion: %s\n", track.name.c_str(), log.c_str());
            ++failures;
            continue;
        }
        std::vector<Setting> settings = markerAlone();
        settings.insert(settings.end(), suggestion.begin(), suggestion.end());
        plughost::Audio output;
        if (!renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, trackWav, marker, settings, work + "/analyzed-" + track.name + ".wav",
                            output, &error)) {
            std::printf("%-20s not measured: %s\n", track.name.c_str(), error.c_str());
            ++failures;
            continue;
        }
        const Figures f = measure(track.truth, readStarts(output, markerLength(track.rate)), track.rate);
        // Both percentages are shares of the true hits, so false% can go past 100.
        std::printf("%-20s %5d %5d %6d %5d %6.1f%% %6.1f%% %7.2fs  %s\n", track.name.c_str(), f.hits, f.found, f.missed,
                    f.falseHits, 100.0 * f.found / f.hits, 100.0 * f.falseHits / f.hits, seconds, line.c_str());
        std::fflush(stdout);
        totalHits += f.hits;
        totalFound += f.found;
        totalFalse += f.falseHits;
    }
    // Zero after an oracle run or when no track could be measured; the row is then left out and
    // nothing is divided by zero.
    if (totalHits > 0)
        std::printf("%-20s %5d %5d %6d %5d %6.1f%% %6.1f%%\n", "all", totalHits, totalFound, totalHits - totalFound,
                    totalFalse, 100.0 * totalFound / totalHits, 100.0 * totalFalse / totalHits);
    return failures ? 1 : 0;
}
