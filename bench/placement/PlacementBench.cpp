// Prints where Drumlet2 and LSP Trigger place their replacements on drum tracks of recorded kit
// samples with known onsets: hits found, missed and false, timing error by velocity band, velocity
// rank correlation, and the first-sample level over the settled level.
//
//   placement_bench [--work DIR] [--track NAME]...
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/Placement.h"

using namespace placement;

namespace {

double hz(double frequency, double rate, double fractionScale) { return std::sqrt(frequency / rate / fractionScale); }
double lowCut(double frequency, double rate) { return hz(frequency, rate, 0.25); }   // v² · 0.25 of fs
double highCut(double frequency, double rate) { return hz(frequency, rate, 0.5); }   // v² · 0.5 of fs
double holdMs(double ms) { return std::sqrt(ms / 999.0); }                            // 999 v² ms

// What every row shares: the marker heard alone at unity, its level following the velocity fully,
// no tone filter (which would smear the marker's edges; it shapes the sound, not the timing).
const std::vector<Setting> measuring = {
    {"Dry Level", 0.0}, {"Wet Level", 0.5}, {"Level Mod", 1.0}, {"Filter Mod", 0.0}, {"Pitch Mod", 0.5}};

struct TrackPlan {
    TrackSpec (*make)(const Kit&, double, int, std::uint64_t);
    const Kit* kit;
    double rate;
    std::uint64_t seed;
};

// The settings a mixing engineer would dial in for each track, one row per configuration. A feature
// still to come is a further row with its parameter among the settings.
struct Row {
    const char* track;  // the track name starts with this
    const char* config;
    std::vector<Setting> (*settings)(double rate);
};

std::vector<Setting> kickSettings(double rate) {
    return {{"HighCut Freq", highCut(150, rate)}, {"Trigger Level", 0.06}, {"Hold time", holdMs(20)}};
}
std::vector<Setting> snareSettings(double rate) {
    return {{"LowCut Freq", lowCut(150, rate)}, {"Trigger Level", 0.03}, {"Hold time", holdMs(10)}};
}
std::vector<Setting> tomSettings(double rate) {
    return {{"HighCut Freq", highCut(400, rate)}, {"Trigger Level", 0.1}, {"Hold time", holdMs(30)}};
}
template <std::vector<Setting> (*base)(double)>
std::vector<Setting> withLookahead(double rate) {
    auto settings = base(rate);
    settings.push_back({"Lookahead", 0.5});  // 5 ms
    return settings;
}
template <std::vector<Setting> (*base)(double)>
std::vector<Setting> withRetrigger(double rate) {
    auto settings = base(rate);
    settings.push_back({"Lookahead", 0.5});
    settings.push_back({"Retrigger", 0.5});
    return settings;
}

const Row rows[] = {
    {"kick", "off", kickSettings},
    {"kick", "lookahead 5 ms", withLookahead<kickSettings>},
    {"kick", "lookahead+retrigger", withRetrigger<kickSettings>},
    {"snare", "off", snareSettings},
    {"snare", "lookahead 5 ms", withLookahead<snareSettings>},
    {"snare", "lookahead+retrigger", withRetrigger<snareSettings>},
    {"tom", "off", tomSettings},
    {"tom", "lookahead 5 ms", withLookahead<tomSettings>},
    {"tom", "lookahead+retrigger", withRetrigger<tomSettings>},
};

// LSP Trigger's values by the names of its chunk entries, in their own units: peak detection at the
// same level, release after the same time.
struct LspRow {
    const char* track;
    std::vector<ChunkValue> values;
};
const LspRow lspRows[] = {
    {"kick", {{"mode", 0}, {"slpm", 1}, {"slpf", 150}, {"dl", 0.06f}, {"rt", 20}}},
    {"snare", {{"mode", 0}, {"shpm", 1}, {"shpf", 150}, {"dl", 0.03f}, {"rt", 10}}},
    {"tom", {{"mode", 0}, {"slpm", 1}, {"slpf", 400}, {"dl", 0.1f}, {"rt", 30}}},
};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

void printHeader() {
    std::printf("%-22s %-20s %5s %5s %6s %5s |", "track", "config", "hits", "found", "missed", "false");
    for (const Band& band : velocityBands) std::printf(" %-6s n  med   p95   max ms |", band.name);
    std::printf(" spearman | first/settled med  p5 | flam-main dbl-2nd\n");
}

void printFigures(const std::string& track, const std::string& config, const Figures& f) {
    std::printf("%-22s %-20s %5d %5d %6d %5d |", track.c_str(), config.c_str(), f.hits, f.found, f.missed, f.falseHits);
    for (int b = 0; b < 3; ++b) {
        const auto& e = f.errorMs[b];
        std::printf(" %3zu/%-3d %5.2f %5.2f %5.2f |", e.size(), f.bandHits[b], quantile(e, 0.5), quantile(e, 0.95),
                    quantile(e, 1.0));
    }
    std::printf(" %8.3f | %17.3f %5.3f |", f.spearman, quantile(f.firstOverSettled, 0.5),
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
               std::vector<VoiceStart>& starts, std::string* error) {
    const std::string lsp = LSP_TRIGGER_PATH;
    const std::string defaults = work + "/lsp-defaults.chunk";
    std::string log;
    if (runProgram({PLUGHOST_PATH, "chunk", lsp, "--save", defaults}, &log) != 0) {
        *error = "LSP Trigger does not load: " + log;
        return false;
    }
    std::ifstream in(defaults, std::ios::binary);
    std::vector<std::uint8_t> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string marker = work + "/marker-" + std::to_string(static_cast<int>(track.rate)) + ".wav";
    std::vector<ChunkValue> all = {{"sf_0", 0, marker}, {"dry", 0}};
    all.insert(all.end(), values.begin(), values.end());
    if (!editLspChunk(chunk, all, error)) return false;
    const std::string chunkPath = work + "/lsp-" + track.name + ".chunk";
    std::ofstream(chunkPath, std::ios::binary).write(reinterpret_cast<const char*>(chunk.data()), static_cast<long>(chunk.size()));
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
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
        else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) only.push_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: placement_bench [--work DIR] [--track NAME]...\n");
            return 2;
        }
    }
    const TrackPlan plans[] = {
        {kickTrack, &blackPearlKit(), 44100, 11}, {snareTrack, &blackPearlKit(), 44100, 12},
        {tomTrack, &blackPearlKit(), 44100, 13},  {kickTrack, &milloKit(), 48000, 21},
        {snareTrack, &milloKit(), 48000, 22},     {tomTrack, &milloKit(), 48000, 23},
    };
    std::string error;
    std::vector<Track> tracks;
    for (const TrackPlan& plan : plans) {
        KitSamples samples;
        if (!loadKit(*plan.kit, plan.rate, work + "/kits", samples, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        Track track = buildTrack(plan.make(*plan.kit, plan.rate, 16, plan.seed), samples);
        bool wanted = only.empty();
        for (const std::string& name : only) wanted |= track.name == name;
        if (!wanted) continue;
        if (!writeTrack(track, work + "/tracks", &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::string marker = work + "/marker-" + std::to_string(static_cast<int>(track.rate)) + ".wav";
        if (!writeAudio(marker, markerSample(track.rate))) return 1;
        tracks.push_back(std::move(track));
    }
    std::printf("Match: a replacement start within %.0f ms before to %.0f ms after a true onset, closest pairs "
                "first.\nTiming errors |start - onset| in ms; bands by true velocity: soft < %.1f <= medium < %.1f <= loud.\n\n",
                MatchRule{}.earlyMs, MatchRule{}.lateMs, velocityBands[0].below, velocityBands[1].below);
    printHeader();
    int failures = 0;
    for (const Track& track : tracks) {
        const std::string trackWav = work + "/tracks/" + track.name + ".wav";
        const std::string marker = work + "/marker-" + std::to_string(static_cast<int>(track.rate)) + ".wav";
        for (const Row& row : rows) {
            if (!startsWith(track.name, row.track)) continue;
            std::vector<Setting> settings = measuring;
            for (const Setting& s : row.settings(track.rate)) settings.push_back(s);
            plughost::Audio output;
            const std::string config = std::string("Drumlet2 ") + row.config;
            if (!renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, trackWav, marker, settings,
                                work + "/out-" + track.name + ".wav", output, &error)) {
                std::printf("%-22s %-20s not measured: %s\n", track.name.c_str(), config.c_str(), error.c_str());
                continue;
            }
            printFigures(track.name, config, measure(track.truth, readStarts(output, markerLength(track.rate)), track.rate));
        }
        for (const LspRow& row : lspRows) {
            if (!startsWith(track.name, row.track)) continue;
            std::vector<VoiceStart> starts;
            if (!renderLsp(track, work, row.values, starts, &error)) {
                std::printf("%-22s %-20s not measured: %s\n", track.name.c_str(), "LSP Trigger", error.c_str());
                ++failures;
                continue;
            }
            printFigures(track.name, "LSP Trigger", measure(track.truth, starts, track.rate));
        }
    }
    return failures ? 1 : 0;
}
