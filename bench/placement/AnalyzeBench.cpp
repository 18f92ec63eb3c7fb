// How well the settings plughost analyze suggests find the hits of drum tracks of recorded kit
// samples with bleed, with nothing set by hand, on the tracks its rules were decided on and apart from
// them on tracks held out from that: per track, the strokes found and the false triggers at the
// plug-in's defaults and with the suggestion, the flams' main strokes and double kicks' second strokes
// found, the hits analyze says its suggestion finds against the hit notes a render of it plays, and the
// suggestion itself. analyze writes its preset (--chunk-out), which holds the drum's fingerprint that
// "Match" needs, and every render of the suggestion loads it (--program-chunk) before the --set line.
//
//   analyze_bench [--work DIR] [--only tuning|held-out] [--track NAME]... [--bars N] [--set NAME=VALUE]...
//                 [--oracle | --key]
//
// --set hands analyze a setting to keep, as a user would, and so the render too. --oracle measures
// instead what the detector can reach on each track when the true onsets are known: see oracle().
// --key gives analyze and every render the track's key, the other drums' close signals summed as
// key_gate_bench makes them (in a room, with the room's sound and the drum's own spill), through
// Drumlet2's CLAP file, whose key input takes it; the tracks are the same.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/KeyTracks.h"
#include "bench/placement/Placement.h"
#include "tools/plughost/Analysis.h"
#include "tools/plughost/MidiFile.h"

using namespace placement;

namespace {

int fail(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

// The suggestion's line in 0..1 values, the last that starts with --set (the one before it gives the
// same in units), as options for render: each `--set "NAME=VALUE"` with the value as printed, which
// sets the very value analyze rendered with.
bool parseSuggestion(const std::string& output, std::vector<std::string>& options, std::string& line) {
    std::istringstream lines(output);
    line.clear();
    for (std::string text; std::getline(lines, text);)
        if (text.rfind("--set", 0) == 0) line = text;
    for (size_t at = line.find("--set \""); at != std::string::npos; at = line.find("--set \"", at)) {
        const size_t begin = at + 7, end = line.find('"', begin);
        if (end == std::string::npos) return false;
        const std::string text = line.substr(begin, end - begin);
        if (text.find('=') == std::string::npos) return false;
        options.insert(options.end(), {"--set", text});
        at = end;
    }
    return !options.empty();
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

// The note-ons of a --hits-out file, as frames.
bool readNoteOns(const std::string& path, double rate, std::vector<std::int64_t>& frames, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<plughost::TimedMidi> messages;
    if (!plughost::readMidiFile(bytes, messages, error)) return false;
    frames.clear();
    for (const plughost::TimedMidi& m : messages)
        if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) frames.push_back(std::llround(m.seconds * rate));
    return true;
}

// The start reader against the plug-in's own note-ons: each note-on and each start read paired when
// the start lies from kNoteLateMs before the note to the MIDI file's resolution after it.
// --late MS: the strokes found with the 10 ms look-ahead whose start lies more than MS from the
// onset are listed, for a look at what places them; below 0, none.
double lateListMs = -1.0;

struct ReaderCheck {
    int notes = 0, starts = 0, paired = 0;
};
// A --hits-out file at this tempo counts 16000 ticks a second: a note-on is placed to 3 samples at 48 kHz.
constexpr const char* kCheckTempo = "1000";
// A detected hit's note goes out once the rise after the detector's crossing is known: up to the
// look-ahead (10 ms at most) and 5 ms after the start it places.
constexpr double kNoteLateMs = 15.0;
ReaderCheck checkReader(const std::vector<VoiceStart>& starts, const std::vector<std::int64_t>& notes, double rate) {
    const auto within = static_cast<std::int64_t>(std::ceil(rate / 16000.0));
    const auto late = static_cast<std::int64_t>(std::ceil(rate * kNoteLateMs / 1000.0));
    ReaderCheck check{static_cast<int>(notes.size()), static_cast<int>(starts.size()), 0};
    size_t s = 0;
    for (std::int64_t note : notes) {
        while (s < starts.size() && starts[s].frame < note - late) ++s;
        if (s < starts.size() && starts[s].frame <= note + within) ++check.paired, ++s;
    }
    return check;
}

// What analyze printed: the suggestion as the displays read ("suggested: ..."), and the hits it says
// a render with it finds ("N hits with it"); -1 where it said none.
void parseSummary(const std::string& output, std::string& shown, int& printed) {
    const size_t at = output.find("suggested:");
    printed = -1;
    if (at == std::string::npos) return;
    const size_t end = output.find(" hits with it", at);
    if (end == std::string::npos) return;
    size_t count = end;
    while (count > at && std::isdigit(static_cast<unsigned char>(output[count - 1]))) --count;
    printed = std::atoi(output.c_str() + count);
    shown = output.substr(at + 11, count - at - 11);
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == ',' || shown.back() == ';')) shown.pop_back();
}

// Starts of a render and of the render of the inverted track side by side: how many of the first
// have no start on the same frame in the second, the most any of them lies from the nearest, and how
// many starts each has.
struct PolarityCheck {
    int starts = 0, invertedStarts = 0, moved = 0;
    double worstMs = 0;
};
PolarityCheck comparePolarity(const std::vector<VoiceStart>& a, const std::vector<VoiceStart>& b, double rate) {
    PolarityCheck check{static_cast<int>(a.size()), static_cast<int>(b.size()), 0, 0.0};
    for (const VoiceStart& x : a) {
        auto at = std::lower_bound(b.begin(), b.end(), x.frame, [](const VoiceStart& v, std::int64_t f) { return v.frame < f; });
        std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
        if (at != b.end()) nearest = at->frame - x.frame;
        if (at != b.begin()) nearest = std::min(nearest, x.frame - std::prev(at)->frame);
        if (nearest == 0) continue;
        ++check.moved;
        check.worstMs = std::max(check.worstMs, 1000.0 * static_cast<double>(nearest) / rate);
    }
    return check;
}

struct Row {
    std::string name;
    Figures defaults, suggested, lookahead;  // lookahead: the suggestion with a 10 ms look-ahead
    int printed = -1, notes = -1;
    ReaderCheck reader;
    PolarityCheck polarity;
    double seconds = 0;
    std::string shown;
};

// The track's key (empty: none) goes to analyze and to every render beside the track, through the
// plug-in file given, which has a key input.
bool measureTrack(const Track& track, const std::string& work, const std::vector<std::string>& given, Row& row,
                  std::string* error, const std::string& keyWav = "") {
    const std::string trackWav = trackPath(work, track);
    const std::string marker = markerPath(work, track.rate);
    const char* const plugin = keyWav.empty() ? DRUMLET2_PATH : DRUMLET2_CLAP_PATH;
    const std::vector<std::string> key = keyWav.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--key", keyWav};
    row.name = track.name;
    plughost::Audio output;
    if (!renderDrumlet2(PLUGHOST_PATH, plugin, trackWav, marker, markerAlone(), work + "/defaults-" + track.name + ".wav",
                        output, error, key))
        return false;
    row.defaults = measure(track.truth, readStarts(output, markerLength(track.rate)), track.rate);

    std::string log, line;
    const auto before = std::chrono::steady_clock::now();
    // The preset analyze writes holds its suggestion and the drum's fingerprint, which "Match" needs.
    const std::string preset = work + "/analyzed-" + track.name + ".chunk";
    std::vector<std::string> command = {PLUGHOST_PATH, "analyze", plugin, "--in", trackWav, "--chunk-out", preset};
    command.insert(command.end(), given.begin(), given.end());
    command.insert(command.end(), key.begin(), key.end());
    const int status = runProgram(command, &log);
    row.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    std::vector<std::string> suggestion;
    // analyze may keep the settings given, with nothing set: no --set line then
    const bool keptAsGiven = log.find("suggested: what --set gave, nothing more;") != std::string::npos && given.empty();
    if (status != 0 || (!parseSuggestion(log, suggestion, line) && !keptAsGiven)) {
        *error = "no suggestion: " + log;
        return false;
    }
    parseSummary(log, row.shown, row.printed);
    suggestion.insert(suggestion.begin(), {"--program-chunk", preset});
    suggestion.insert(suggestion.begin(), key.begin(), key.end());
    // The suggestion's options come first on render's command line, the marker's settings after them
    // (analyze suggests none of those), and the look-ahead below after all.
    std::vector<Setting> settings = markerAlone();
    bool hitNoteGiven = false;
    for (const std::string& option : suggestion) hitNoteGiven |= option.rfind("Hit Note=", 0) == 0;
    if (!hitNoteGiven) settings.push_back({"Hit Note", 37.0 / 128.0});
    const std::string mid = work + "/analyzed-" + track.name + ".mid";
    std::vector<std::string> more = {"--hits-out", mid, "--tempo", kCheckTempo};
    more.insert(more.end(), suggestion.begin(), suggestion.end());
    if (!renderDrumlet2(PLUGHOST_PATH, plugin, trackWav, marker, settings, work + "/analyzed-" + track.name + ".wav",
                        output, error, more))
        return false;
    const std::vector<VoiceStart> starts = readStarts(output, markerLength(track.rate));
    row.suggested = measure(track.truth, starts, track.rate);
    std::vector<std::int64_t> notes;
    if (!readNoteOns(mid, track.rate, notes, error)) return false;
    row.notes = static_cast<int>(notes.size());
    row.reader = checkReader(starts, notes, track.rate);

    // The same with a 10 ms look-ahead, for the timing of the strokes found, on the track and on its
    // inversion (a bottom or outside microphone), which must give the same hits at the same starts.
    settings.push_back({"Lookahead", 1.0});
    plughost::Audio ahead, inverted;
    if (!renderDrumlet2(PLUGHOST_PATH, plugin, trackWav, marker, settings, work + "/ahead-" + track.name + ".wav",
                        ahead, error, suggestion))
        return false;
    Track flipped = track;
    flipped.name += "-inverted";
    for (float& v : flipped.audio) v = -v;
    if (!writeTrack(flipped, work + "/tracks", error) ||
        !renderDrumlet2(PLUGHOST_PATH, plugin, trackPath(work, flipped), marker, settings,
                        work + "/ahead-" + flipped.name + ".wav", inverted, error, suggestion))
        return false;
    const std::vector<VoiceStart> aheadStarts = readStarts(ahead, markerLength(track.rate));
    row.lookahead = measure(track.truth, aheadStarts, track.rate);
    if (lateListMs >= 0.0)
        for (size_t h = 0; h < track.truth.size() && h < row.lookahead.startOf.size(); ++h) {
            const std::int64_t start = row.lookahead.startOf[h];
            const double ms = start < 0 ? 0.0 : 1000.0 * static_cast<double>(start - track.truth[h].onset) / track.rate;
            if (start >= 0 && std::fabs(ms) > lateListMs)
                std::printf("late %s %lld %s velocity %.3f peak %.4f: %+.2f ms\n", track.name.c_str(),
                            static_cast<long long>(track.truth[h].onset), track.truth[h].kind.c_str(),
                            track.truth[h].velocity, track.truth[h].peak, ms);
        }
    row.polarity = comparePolarity(aheadStarts, readStarts(inverted, markerLength(track.rate)), track.rate);
    return true;
}

double percent(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

void printHeading(const char* set) {
    std::printf("\n%s\n%-20s %5s | %-13s | %-13s %6s %6s | %-7s %-7s | %-13s | %6s  %s\n", set, "track", "hits", "defaults",
                "analyze", "found%", "false%", "flam", "2nd", "printed/notes", "time", "suggestion");
}

void printRow(const Row& r) {
    const Figures& d = r.defaults;
    const Figures& s = r.suggested;
    std::printf("%-20s %5d | %5d %3d fls | %5d %3d fls %5.1f%% %5.1f%% | %3d/%-3d %3d/%-3d | %5d/%-7d | %5.2fs  %s\n",
                r.name.c_str(), s.hits, d.found, d.falseHits, s.found, s.falseHits, percent(s.found, s.hits),
                percent(s.falseHits, s.hits), s.flamMainsFound, s.flamMains, s.secondsFound, s.seconds, r.printed, r.notes,
                r.seconds, r.shown.c_str());
}

// The suggestion with a 10 ms look-ahead: strokes found and false, the 95th percentile of the timing
// error of those found by velocity band, and the starts of the inverted track against these.
void printLookahead(const std::vector<Row>& rows) {
    std::printf("\nThe same with \"Lookahead\" 10 ms, and the track inverted:\n%-20s %5s | %5s %5s | p95 ms %6s %6s %6s |"
                " %-22s\n",
                "track", "hits", "found", "false", velocityBands[0].name, velocityBands[1].name, velocityBands[2].name,
                "inverted: moved, worst");
    for (const Row& r : rows) {
        const Figures& f = r.lookahead;
        std::printf("%-20s %5d | %5d %5d |        %6.2f %6.2f %6.2f | %3d of %3d, %5.2f ms%s\n", r.name.c_str(), f.hits,
                    f.found, f.falseHits, quantile(f.errorMs[0], 0.95), quantile(f.errorMs[1], 0.95),
                    quantile(f.errorMs[2], 0.95), r.polarity.moved, r.polarity.starts, r.polarity.worstMs,
                    r.polarity.starts == r.polarity.invertedStarts ? "" : " (a different count of starts)");
    }
}

// Totals, the reader's agreement with the note-ons, and each performance at two rates side by side.
void printSummary(const std::vector<Row>& rows) {
    Figures d, s;
    ReaderCheck reader;
    int printedOff = 0;
    for (const Row& r : rows) {
        s.hits += r.suggested.hits;
        d.found += r.defaults.found, d.falseHits += r.defaults.falseHits;
        s.found += r.suggested.found, s.falseHits += r.suggested.falseHits;
        s.flamMains += r.suggested.flamMains, s.flamMainsFound += r.suggested.flamMainsFound;
        s.seconds += r.suggested.seconds, s.secondsFound += r.suggested.secondsFound;
        reader.notes += r.reader.notes, reader.starts += r.reader.starts, reader.paired += r.reader.paired;
        printedOff += r.printed != r.notes;
    }
    std::printf("%-20s %5d | %5d %3d fls | %5d %3d fls %5.1f%% %5.1f%% | %3d/%-3d %3d/%-3d |\n", "all", s.hits, d.found,
                d.falseHits, s.found, s.falseHits, percent(s.found, s.hits), percent(s.falseHits, s.hits), s.flamMainsFound,
                s.flamMains, s.secondsFound, s.seconds);
    std::printf("defaults: %.1f %% found, %.1f %% false; analyze's count differs from its render's notes on %d of %zu tracks\n",
                percent(d.found, s.hits), percent(d.falseHits, s.hits), printedOff, rows.size());
    std::printf("start reader against the --hits-out note-ons: %d of %d note-ons read as starts, %d starts read\n",
                reader.paired, reader.notes, reader.starts);
    for (size_t a = 0; a < rows.size(); ++a)
        for (size_t b = a + 1; b < rows.size(); ++b) {
            const std::string& x = rows[a].name;
            const std::string& y = rows[b].name;
            if (x.size() == y.size() && x.size() > 4 && x.compare(0, x.size() - 3, y, 0, y.size() - 3) == 0)
                std::printf("the same performance at two rates:\n  %-20s %s\n  %-20s %s\n", x.c_str(), rows[a].shown.c_str(),
                            y.c_str(), rows[b].shown.c_str());
        }
}

// The key of a track of the plans: the other drums' close signals as key_gate_bench makes them,
// written beside the track as NAME-key.wav.
bool writeKey(const std::string& work, const std::vector<TrackPlan>& plans, int bars, const Track& track,
              std::string& keyWav, std::string* error) {
    for (const TrackPlan& plan : plans) {
        TrackSpec spec = plan.make(*plan.kit, plan.rate, bars, plan.seed);
        if (plan.room) spec = inRoom(spec);
        if (spec.name != track.name) continue;
        KitSamples samples;
        if (!loadKit(*plan.kit, plan.rate, work + "/kits", samples, error)) return false;
        plughost::Audio key;
        key.sampleRate = track.rate;
        key.channels = {keyOfTrack(spec, samples, plan.room, track.audio.size())};
        keyWav = work + "/tracks/" + track.name + "-key.wav";
        return plughost::writeFloatWav(keyWav, key, error);
    }
    *error = "no plan makes " + track.name;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = "placement-work";
    std::vector<std::string> only;
    int bars = 16;
    std::vector<std::string> given;
    bool oracleRun = false, keyRun = false;
    std::string onlySet;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
        else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) onlySet = argv[++i];
        else if (!std::strcmp(argv[i], "--bars") && i + 1 < argc) bars = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--set") && i + 1 < argc) given.insert(given.end(), {"--set", argv[++i]});
        else if (!std::strcmp(argv[i], "--oracle")) oracleRun = true;
        else if (!std::strcmp(argv[i], "--key")) keyRun = true;
        else if (!std::strcmp(argv[i], "--late") && i + 1 < argc) lateListMs = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: analyze_bench [--work DIR] [--only tuning|held-out] [--track NAME]... [--bars N] "
                                 "[--set NAME=VALUE]... [--oracle | --key] [--late MS]\n");
            return 2;
        }
    }
    if (oracleRun && keyRun) {
        std::fprintf(stderr, "analyze_bench: --oracle measures the detector alone, without the key\n");
        return 2;
    }
    if (!onlySet.empty() && onlySet != "tuning" && onlySet != "held-out") {
        std::fprintf(stderr, "analyze_bench: --only takes tuning or held-out\n");
        return 2;
    }
    if (oracleRun)
        std::printf("What a detector filter, level, hold and retrigger reach when the true onsets are known: hits, "
                    "found, false.\n");
    else
        std::printf("Match: a replacement start within %.0f ms before to %.0f ms after a true onset, closest pairs first. "
                    "Found and false (fls) at the plug-in's defaults and with analyze's suggestion; flam main strokes and "
                    "double kicks' second strokes found; the hits analyze says its suggestion finds and the hit notes a "
                    "render of it plays.\n",
                    MatchRule{}.earlyMs, MatchRule{}.lateMs);
    if (keyRun)
        std::printf("With the key: analyze and every render get the other drums' close signals summed on the key input "
                    "of Drumlet2's CLAP file (in a room, with the room's sound and the drum's own spill).\n");
    struct Set {
        const char* name;
        const char* heading;
        const std::vector<TrackPlan>& plans;
    };
    const Set sets[] = {{"tuning", "Tuning set: the tracks analyze's rules were decided on", tuningTracks()},
                        {"held-out", "Held-out set: other kits, in a room, bleed 0.5 to 3 ms late; nothing tuned on them",
                         heldOutTracks()}};
    int failures = 0;
    std::string error;
    for (const Set& set : sets) {
        if (!onlySet.empty() && onlySet != set.name) continue;
        std::vector<Track> tracks;
        if (!prepareTracks(work, set.plans, bars, only, tracks, &error)) return fail(error);
        if (tracks.empty()) continue;
        if (oracleRun) {
            std::printf("\n%s\n", set.heading);
            for (const Track& track : tracks)
                if (oracle(track, work, trackPath(work, track), markerPath(work, track.rate)) != 0) return 1;
            continue;
        }
        printHeading(set.heading);
        std::vector<Row> rows;
        for (const Track& track : tracks) {
            Row row;
            std::string keyWav;
            if (keyRun && !writeKey(work, set.plans, bars, track, keyWav, &error)) return fail(error);
            if (!measureTrack(track, work, given, row, &error, keyWav)) {
                std::printf("%-20s not measured: %s\n", track.name.c_str(), error.c_str());
                ++failures;
                continue;
            }
            printRow(row);
            std::fflush(stdout);
            rows.push_back(row);
        }
        if (rows.empty()) continue;
        printSummary(rows);
        printLookahead(rows);
    }
    return failures ? 1 : 0;
}
