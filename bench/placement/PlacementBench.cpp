// Prints where Drumlet2 and LSP Trigger place their replacements on drum tracks of recorded kit
// samples with known onsets: hits found, missed and false, timing error by velocity band, velocity
// rank correlation, and the first-sample level over the settled level.
//
//   placement_bench [--work DIR] [--track NAME]... [--lsp-level SCALE] [--lookahead MS] [--retrigger V]
//                   [--hits] [--no-lsp]
//
// --lookahead sets the window of the look-ahead rows (5 ms by default), --retrigger the "Retrigger"
// value of the retrigger rows (0.5, 6.75 dB, by default); --hits adds a line per true
// hit after each track: its onset, kind and velocity, and where each row started its replacement.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/Placement.h"
#include "tools/plughost/PluginInstance.h"

using namespace placement;

namespace {

double hz(double frequency, double rate, double fractionScale) { return std::sqrt(frequency / rate / fractionScale); }
double lowCut(double frequency, double rate) { return hz(frequency, rate, 0.25); }   // v² · 0.25 of fs
double highCut(double frequency, double rate) { return hz(frequency, rate, 0.5); }   // v² · 0.5 of fs
double holdMs(double ms) { return std::sqrt(ms / 999.0); }                            // 999 v² ms

// Per track, as a mixing engineer would set it: the filter that keeps the drum and loses most of the
// bleed, a level that finds the soft strokes and stays clear of the bleed, and a hold that bridges the
// dips of the drum's own waveform.
struct Tuning {
    const char* track;  // the track name starts with this
    double lowCutHz, highCutHz, level, holdMs;
};
const Tuning tunings[] = {
    {"kick-blackpearl", 0, 100, 0.15, 40}, {"snare-blackpearl", 300, 0, 0.03, 30}, {"tom-blackpearl", 0, 250, 0.2, 30},
    {"kick-millo3", 0, 150, 0.1, 40},      {"snare-millo3", 150, 0, 0.06, 10},     {"tom-millo3", 0, 400, 0.1, 30},
};

std::vector<Setting> tuned(const Tuning& t, double rate) {
    std::vector<Setting> settings;
    if (t.lowCutHz > 0) settings.push_back({"LowCut Freq", lowCut(t.lowCutHz, rate)});
    if (t.highCutHz > 0) settings.push_back({"HighCut Freq", highCut(t.highCutHz, rate)});
    settings.push_back({"Trigger Level", t.level});
    settings.push_back({"Hold time", holdMs(t.holdMs)});
    return settings;
}

// The configurations, each a row of settings added to the track's own. Features still to come are
// rows with their parameters, which plughost refuses by name (and the table says so) until the
// plug-in has them.
struct Config {
    std::string name;
    std::vector<Setting> settings;
};
std::vector<Config> configs(double lookaheadMs, double retrigger) {
    char name[32];
    std::snprintf(name, sizeof name, "lookahead %g ms", lookaheadMs);
    const double lookahead = lookaheadMs / 10.0;  // 0..1 for 0..10 ms
    return {{"off", {}},
            {"retrigger", {{"Retrigger", retrigger}}},
            {name, {{"Lookahead", lookahead}}},
            {"lookahead+retrigger", {{"Lookahead", lookahead}, {"Retrigger", retrigger}}}};
}

// The least timing error any placement reaches with a window of `lookaheadMs`: a hit is decided where
// the detector crosses the level, where the "off" row starts it, and its voice can start at most the
// window before that. Printed in the timing columns, over the hits the "off" row found.
void printWindowBound(const Track& track, const Figures& off, double lookaheadMs) {
    std::vector<double> bound[3];
    for (size_t h = 0; h < track.truth.size(); ++h) {
        if (off.startOf[h] < 0) continue;
        const TruthHit& hit = track.truth[h];
        const int band = bandOf(hit.velocity);
        const double lateMs = 1000.0 * static_cast<double>(off.startOf[h] - hit.onset) / track.rate - lookaheadMs;
        bound[band].push_back(std::max(lateMs, 0.0));
    }
    char config[40];
    std::snprintf(config, sizeof config, "bound of a %g ms window", lookaheadMs);
    std::printf("%-22s %-24s %5s %5s %6s %5s |", track.name.c_str(), config, "", "", "", "");
    for (int b = 0; b < 3; ++b)
        std::printf(" %3zu/%-3d %5.2f %5.2f %5.2f |", bound[b].size(), off.bandHits[b], quantile(bound[b], 0.5),
                    quantile(bound[b], 0.95), quantile(bound[b], 1.0));
    std::printf("\n");
}

// A line per true hit: its onset, and each row's start less the onset in ms ("-" where none matched).
void printHits(const Track& track, const std::vector<Figures>& rows) {
    for (size_t h = 0; h < track.truth.size(); ++h) {
        const TruthHit& hit = track.truth[h];
        std::printf("  %-22s %9lld %-13s %.2f", track.name.c_str(), static_cast<long long>(hit.onset), hit.kind.c_str(),
                    hit.velocity);
        for (const Figures& f : rows) {
            if (f.startOf[h] < 0)
                std::printf("       -");
            else
                std::printf(" %7.2f", 1000.0 * static_cast<double>(f.startOf[h] - hit.onset) / track.rate);
        }
        std::printf("\n");
    }
}

// LSP Trigger's values by the names of its chunk entries, in their own units: the same filter and
// release time, in its default detection mode (RMS), with the detection level at half Drumlet2's
// trigger level (--lsp-level), since a short RMS reads well below the peak of a stroke's attack.
double lspLevelScale = 0.5;
std::vector<ChunkValue> lspValues(const Tuning& t) {
    std::vector<ChunkValue> values = {{"mode", 1}, {"dl", static_cast<float>(lspLevelScale * t.level)}, {"rt", static_cast<float>(t.holdMs)}};
    if (t.lowCutHz > 0) values.insert(values.end(), {{"shpm", 1}, {"shpf", static_cast<float>(t.lowCutHz)}});
    if (t.highCutHz > 0) values.insert(values.end(), {{"slpm", 1}, {"slpf", static_cast<float>(t.highCutHz)}});
    return values;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The plug-in reads its sample file on a thread of its own, whatever its working folder then is.
std::string absolute(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void printHeader() {
    std::printf("%-22s %-24s %5s %5s %6s %5s |", "track", "config", "hits", "found", "missed", "false");
    for (const Band& band : velocityBands) std::printf(" %-6s n  med   p95   max ms |", band.name);
    std::printf(" spearman | notes  after med   max ms | first/settled med  p5 | flam-main dbl-2nd\n");
}

// notes: the hit notes' rank correlation and delays, where measured.
void printFigures(const std::string& track, const std::string& config, const Figures& f,
                  const NoteFigures* notes = nullptr) {
    std::printf("%-22s %-24s %5d %5d %6d %5d |", track.c_str(), config.c_str(), f.hits, f.found, f.missed, f.falseHits);
    for (int b = 0; b < 3; ++b) {
        const auto& e = f.errorMs[b];
        std::printf(" %3zu/%-3d %5.2f %5.2f %5.2f |", e.size(), f.bandHits[b], quantile(e, 0.5), quantile(e, 0.95),
                    quantile(e, 1.0));
    }
    std::printf(" %8.3f |", f.spearman);
    if (notes)
        std::printf(" %5.3f %14.2f %5.2f |", notes->spearman, quantile(notes->delayMs, 0.5), quantile(notes->delayMs, 1.0));
    else
        std::printf(" %26s |", "");
    std::printf(" %17.3f %5.3f |", quantile(f.firstOverSettled, 0.5),
                quantile(f.firstOverSettled, 0.05));
    std::printf("  %3d/%-3d %3d/%-3d\n", f.flamMainsFound, f.flamMains, f.secondsFound, f.seconds);
}

bool writeAudio(const std::string& path, const plughost::Audio& audio) {
    std::string error;
    if (plughost::writeFloatWav(path, audio, &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

// LSP Trigger loads its sample on a thread of its own while the host goes on processing, so an
// offline render runs ahead of it: the track follows a lead-in of probe strokes, and counts only
// when the probes of the lead-in's last two seconds were replaced.
bool renderLsp(const Track& track, const std::string& work, const std::vector<ChunkValue>& values,
               std::vector<VoiceStart>& starts, int& latency, std::string* error) {
    const std::string lsp = LSP_TRIGGER_PATH;
    const std::string defaults = work + "/lsp-defaults.chunk";
    std::string log;
    if (runProgram({PLUGHOST_PATH, "chunk", lsp, "--save", defaults}, &log) != 0) {
        *error = "LSP Trigger does not load: " + log;
        return false;
    }
    std::ifstream in(defaults, std::ios::binary);
    std::vector<std::uint8_t> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = markerPath(absolute(work), track.rate);
    std::vector<ChunkValue> all = {{"sf_0", 0, marker}, {"dry", 0}};
    all.insert(all.end(), values.begin(), values.end());
    if (!editLspChunk(chunk, all, error)) return false;
    const std::string chunkPath = work + "/lsp-" + track.name + ".chunk";
    std::ofstream(chunkPath, std::ios::binary).write(reinterpret_cast<const char*>(chunk.data()), static_cast<long>(chunk.size()));
    auto plugin = plughost::PluginInstance::load(lsp, error);
    if (!plugin) return false;
    plugin->setSampleRate(static_cast<float>(track.rate));
    plugin->setBlockSize(1);
    plugin->setChunk(chunk, false);
    plugin->resume();
    latency = plugin->effect()->initialDelay;
    for (double lead = 10; lead <= 80; lead *= 2) {
        const auto leadFrames = static_cast<std::int64_t>(lead * track.rate);
        plughost::Audio input;
        input.sampleRate = track.rate;
        input.channels.assign(1, std::vector<float>(static_cast<size_t>(leadFrames), 0.0f));
        std::vector<std::int64_t> probes;
        for (std::int64_t at = static_cast<std::int64_t>(track.rate / 2); at + track.rate < leadFrames;
             at += static_cast<std::int64_t>(track.rate / 4)) {
            probes.push_back(at);
            for (int k = 0; k < 2000; ++k)
                input.channels[0][static_cast<size_t>(at + k)] =
                    0.9f * static_cast<float>(std::sin(2 * M_PI * 100 * k / track.rate) * std::exp(-k / 400.0));
        }
        input.channels[0].insert(input.channels[0].end(), track.audio.begin(), track.audio.end());
        const std::string inPath = work + "/lsp-in.wav", outPath = work + "/lsp-" + track.name + ".wav";
        if (!writeAudio(inPath, input)) return false;
        if (runProgram({PLUGHOST_PATH, "render", lsp, "--in", inPath, "--out", outPath, "--chunk", chunkPath, "--block",
                        "1"},
                       &log) != 0) {
            *error = "plughost render: " + log;
            return false;
        }
        plughost::Audio output;
        if (!plughost::readAudioFile(outPath, output, error)) return false;
        const std::vector<VoiceStart> all = readStarts(output, markerLength(track.rate));
        int lateProbes = 0, replaced = 0;
        for (std::int64_t probe : probes) {
            if (probe < leadFrames - static_cast<std::int64_t>(3 * track.rate)) continue;
            ++lateProbes;
            for (const VoiceStart& s : all) replaced += s.frame >= probe && s.frame < probe + 2000;
        }
        if (lateProbes == 0 || replaced < lateProbes) continue;  // the sample came too late: a longer lead-in
        starts.clear();
        for (VoiceStart s : all)
            if (s.frame >= leadFrames) s.frame -= leadFrames, starts.push_back(s);
        return true;
    }
    *error = "LSP Trigger had not loaded its sample after 80 s of lead-in";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = "placement-work";
    std::vector<std::string> only;
    double lookaheadMs = 5.0, retrigger = 0.5;
    bool hits = false, lsp = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
        else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--lsp-level") && i + 1 < argc) lspLevelScale = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--lookahead") && i + 1 < argc) lookaheadMs = std::clamp(std::atof(argv[++i]), 0.0, 10.0);
        else if (!std::strcmp(argv[i], "--retrigger") && i + 1 < argc) retrigger = std::clamp(std::atof(argv[++i]), 0.0, 1.0);
        else if (!std::strcmp(argv[i], "--hits")) hits = true;
        else if (!std::strcmp(argv[i], "--no-lsp")) lsp = false;
        else {
            std::fprintf(stderr, "usage: placement_bench [--work DIR] [--track NAME]... [--lsp-level SCALE] "
                                 "[--lookahead MS] [--retrigger V] [--hits] [--no-lsp]\n");
            return 2;
        }
    }
    std::string error;
    std::vector<Track> tracks;
    if (!prepareTracks(work, 16, only, tracks, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("Match: a replacement start within %.0f ms before to %.0f ms after a true onset, closest pairs "
                "first.\nTiming errors |start - onset| in ms; bands by true velocity: soft < %.1f <= medium < %.1f <= loud.\n\n",
                MatchRule{}.earlyMs, MatchRule{}.lateMs, velocityBands[0].below, velocityBands[1].below);
    printHeader();
    int failures = 0;
    std::vector<int> lspLatencies;
    for (const Track& track : tracks) {
        const std::string trackWav = trackPath(work, track);
        const std::string marker = markerPath(work, track.rate);
        const Tuning* tuning = nullptr;
        for (const Tuning& t : tunings)
            if (startsWith(track.name, t.track)) tuning = &t;
        if (!tuning) continue;
        std::vector<Figures> rows;
        std::vector<std::string> rowNames;
        for (const Config& c : configs(lookaheadMs, retrigger)) {
            // The hits also go out as notes (note 36), which change nothing of the sound.
            std::vector<Setting> settings = markerAlone();
            settings.push_back({"Hit Note", 37.0 / 128.0});
            for (const Setting& s : tuned(*tuning, track.rate)) settings.push_back(s);
            settings.insert(settings.end(), c.settings.begin(), c.settings.end());
            plughost::Audio output;
            const std::string config = std::string("Drumlet2 ") + c.name;
            const std::string mid = work + "/hits-" + track.name + ".mid";
            std::vector<VoiceStart> notes;
            if (!renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, trackWav, marker, settings,
                                work + "/out-" + track.name + ".wav", output, &error, {"--hits-out", mid}) ||
                !readHitNotes(mid, track.rate, notes, &error)) {
                std::printf("%-22s %-24s not measured: %s\n", track.name.c_str(), config.c_str(), error.c_str());
                continue;
            }
            const std::vector<VoiceStart> starts = readStarts(output, markerLength(track.rate));
            rows.push_back(measure(track.truth, starts, track.rate));
            rowNames.push_back(c.name);
            const NoteFigures noteFigures = measureNotes(track.truth, rows.back(), starts, notes, track.rate);
            printFigures(track.name, config, rows.back(), &noteFigures);
        }
        if (!rows.empty() && rowNames[0] == "off") printWindowBound(track, rows[0], lookaheadMs);
        if (hits) printHits(track, rows);
        if (!lsp) continue;
        std::vector<VoiceStart> starts;
        int latency = 0;
        if (!renderLsp(track, work, lspValues(*tuning), starts, latency, &error)) {
            std::printf("%-22s %-24s not measured: %s\n", track.name.c_str(), "LSP Trigger", error.c_str());
            ++failures;
            continue;
        }
        // as a host that compensates the latency the plug-in reports would align it
        for (VoiceStart& s : starts) s.frame -= latency;
        lspLatencies.push_back(latency);
        printFigures(track.name, "LSP Trigger", measure(track.truth, starts, track.rate));
        // its starts come later than the window allows: the same with a wider one, to tell late from lost
        printFigures(track.name, "LSP Trigger, late 25 ms", measure(track.truth, starts, track.rate, {5.0, 25.0}));
    }
    std::printf("\nLatency LSP Trigger reports (samples, per track; its starts are taken less it, as a host aligns them):");
    for (int latency : lspLatencies) std::printf(" %d", latency);
    std::printf("\n");
    return failures ? 1 : 0;
}
