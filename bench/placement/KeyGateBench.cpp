// How well the key gate tells a drum's own strokes from the bleed of the others, on drum tracks whose
// key is the sum of the other drums' close signals: the benchmark's six tracks, and held-out tracks of
// kits it does not use, with room sound (reported apart). The gate judges each candidate as the
// plug-in would, when the look-ahead (5 ms) has passed its onset, learning the bleed gains as the
// track plays. Two sets of candidates:
//
// - every stroke: each stroke of the drum at its onset, and each stroke of another drum where it
//   reaches the microphone, unless it falls on one of the drum's (from 10 ms before to 30 ms after):
//   the gate alone, as behind a detector that finds every stroke and nothing else;
// - the detector: Drumlet2's starts at one permissive setting for every track (level -32 dB, hold
//   20 ms, retrigger 6 dB, look-ahead 5 ms), which is what the gate has to work with today.
//
// Per track: the hits; what the candidates find and their false triggers; and what is left of both
// at each margin. The gains are the bleed gains the gate learnt by the end, per band. Last, what the
// gate costs: its processing time per second of audio.
//
//   key_gate_bench [--work DIR] [--track NAME]... [--bars N] [--margin DB]... [--learnt] [--spread]
//                  [--detail] [--set NAME=VALUE]...
//
// --learnt learns the gains from the whole track first, as an analysis would, and judges after;
// --spread adds, per track, the lowest excess of the drum's strokes and the highest of the others;
// --detail lists, at the first margin, the false triggers kept and the hits lost; --set changes the
// detector's setting.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/KeyTracks.h"
#include "bench/placement/Placement.h"
#include "trigger/engine/KeyGate.h"

using namespace placement;

namespace {

int fail(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

constexpr double kLookaheadMs = 5.0;
constexpr int32 kBlock = 64;

std::vector<Setting> permissive() {
    std::vector<Setting> settings = markerAlone();
    settings.push_back({"Trigger Level", 0.025});
    settings.push_back({"Hold time", std::sqrt(20.0 / 999.0)});
    settings.push_back({"Retrigger", 1.0 - std::sqrt((6.0 - 1.0) / 23.0)});
    settings.push_back({"Lookahead", kLookaheadMs / 10.0});
    return settings;
}

// Each stroke of the drum, and each of another drum that does not fall on one of the drum's.
std::vector<VoiceStart> everyStroke(const KeyTrack& track) {
    std::vector<VoiceStart> starts;
    for (const TruthHit& hit : track.track.truth) starts.push_back({hit.onset, 1, 1});
    const auto early = static_cast<std::int64_t>(0.010 * track.track.rate), late = static_cast<std::int64_t>(0.030 * track.track.rate);
    for (const TruthHit& bleed : track.bleed) {
        bool onOwn = false;
        for (const TruthHit& hit : track.track.truth) onOwn |= bleed.onset >= hit.onset - early && bleed.onset <= hit.onset + late;
        if (!onOwn) starts.push_back({bleed.onset, 1, 1});
    }
    std::sort(starts.begin(), starts.end(), [](const VoiceStart& a, const VoiceStart& b) { return a.frame < b.frame; });
    return starts;
}

struct Verdict {
    float excessDb;
    float perBand[KeyGate::kBands];
};

// Each candidate's excess, judged when the look-ahead has passed it, the inputs fed in blocks.
std::vector<Verdict> judge(const KeyTrack& track, const std::vector<VoiceStart>& candidates, bool learnt, KeyGate& gate) {
    const auto window = static_cast<int32>(std::lround(kLookaheadMs * 0.001 * track.track.rate));
    gate.allocate(static_cast<float>(track.track.rate), kBlock + window);
    gate.bleedGains().reset();
    const auto frames = static_cast<std::int64_t>(track.track.audio.size());
    auto feed = [&](std::int64_t until) {
        while (gate.time() < std::min(until, frames)) {
            const std::int64_t at = gate.time();
            const auto n = static_cast<int32>(std::min<std::int64_t>(kBlock, frames - at));
            gate.process(track.track.audio.data() + at, track.key.data() + at, n);
        }
    };
    if (learnt) {
        feed(frames);
        float gains[KeyGate::kBands];
        gate.bleedGains().get(gains);
        gate.reset();
        gate.bleedGains().set(gains);
    }
    std::vector<Verdict> verdicts;
    for (const VoiceStart& c : candidates) {
        feed(c.frame + window + 1);
        Verdict v;
        v.excessDb = gate.excessDb(c.frame, window, v.perBand);
        verdicts.push_back(v);
    }
    return verdicts;
}

struct Totals {
    int hits = 0, found = 0, falseHits = 0;
    void add(const Figures& f) {
        hits += f.hits;
        found += f.found;
        falseHits += f.falseHits;
    }
};

struct Options {
    std::vector<double> margins;
    bool learnt = false, detail = false, spread = false;
};

double msOf(std::int64_t samples, double rate) { return 1000.0 * static_cast<double>(samples) / rate; }

// The nearest stroke of `strokes` to a frame, signed (frame minus stroke), and its kind.
std::int64_t nearest(const std::vector<TruthHit>& strokes, std::int64_t frame, const char** kind) {
    std::int64_t best = INT64_MAX;
    for (const TruthHit& s : strokes)
        if (std::llabs(frame - s.onset) < std::llabs(best)) best = frame - s.onset, *kind = s.kind.c_str();
    return best;
}

void printDetail(const KeyTrack& track, const std::vector<VoiceStart>& kept, const std::vector<Verdict>& keptVerdicts) {
    const double rate = track.track.rate;
    const Figures f = measure(track.track.truth, kept, rate);
    std::vector<bool> matched(kept.size(), false);
    for (std::int64_t at : f.startOf)
        for (size_t c = 0; c < kept.size(); ++c) matched[c] = matched[c] || kept[c].frame == at;
    for (size_t c = 0; c < kept.size(); ++c) {
        if (matched[c]) continue;
        const char *ownKind = "", *drum = "";
        const std::int64_t own = nearest(track.track.truth, kept[c].frame, &ownKind);
        const std::int64_t bleed = nearest(track.bleed, kept[c].frame, &drum);
        const float* b = keptVerdicts[c].perBand;
        std::printf("    false at %9lld, %5.1f dB (bands %5.1f %5.1f %5.1f %5.1f): %+.1f ms from the drum's nearest, %+.1f ms from %s bleed\n",
                    static_cast<long long>(kept[c].frame), keptVerdicts[c].excessDb, b[0], b[1], b[2], b[3], msOf(own, rate),
                    msOf(bleed, rate), drum);
    }
    for (size_t h = 0; h < track.track.truth.size(); ++h) {
        if (f.startOf[h] >= 0) continue;
        const TruthHit& hit = track.track.truth[h];
        const char* drum = "";
        const std::int64_t bleed = nearest(track.bleed, hit.onset, &drum);
        std::printf("    lost  at %9lld, %-13s velocity %.2f, %s bleed %+.1f ms from it\n", static_cast<long long>(hit.onset),
                    hit.kind.c_str(), hit.velocity, drum, msOf(-bleed, rate));
    }
}

void printSpread(const Figures& all, const std::vector<VoiceStart>& candidates, const std::vector<Verdict>& verdicts) {
    std::vector<double> own, other;
    for (size_t c = 0; c < candidates.size(); ++c) {
        const bool matched = std::find(all.startOf.begin(), all.startOf.end(), candidates[c].frame) != all.startOf.end();
        (matched ? own : other).push_back(verdicts[c].excessDb);
    }
    std::printf("      the drum's strokes: lowest %5.1f, 2 %% %5.1f dB; the others: 98 %% %5.1f, highest %5.1f dB\n", quantile(own, 0.0),
                quantile(own, 0.02), quantile(other, 0.98), quantile(other, 1.0));
}

// One table: per track the candidates' figures and what the gate leaves of them at each margin.
void table(const char* title, const std::vector<KeyTrack>& tracks, const std::vector<bool>& heldOut,
           const std::vector<std::vector<VoiceStart>>& candidates, const Options& options) {
    std::printf("\n%s\n  %-20s %5s %11s", title, "track", "hits", "candidates");
    for (double m : options.margins) std::printf("   %5.1f dB", m);
    std::printf("   gains per band (dB)\n");
    const size_t columns = options.margins.size() + 1;
    std::vector<Totals> totals(2 * columns);
    KeyGate gate;
    for (int set = 0; set < 2; ++set) {
        bool any = false;
        for (size_t t = 0; t < tracks.size(); ++t) {
            if (heldOut[t] != (set == 1)) continue;
            if (!any) std::printf("  %s\n", set ? "held out (kits the benchmark does not use, room sound):" : "the benchmark's tracks:");
            any = true;
            const KeyTrack& track = tracks[t];
            const std::vector<Verdict> verdicts = judge(track, candidates[t], options.learnt, gate);
            const Figures all = measure(track.track.truth, candidates[t], track.track.rate);
            totals[set * columns].add(all);
            std::printf("  %-20s %5d %5d/%-5d", track.track.name.c_str(), all.hits, all.found, all.falseHits);
            std::vector<VoiceStart> firstKept;
            std::vector<Verdict> firstVerdicts;
            for (size_t m = 0; m < options.margins.size(); ++m) {
                std::vector<VoiceStart> kept;
                std::vector<Verdict> keptVerdicts;
                for (size_t c = 0; c < candidates[t].size(); ++c)
                    if (verdicts[c].excessDb >= options.margins[m]) kept.push_back(candidates[t][c]), keptVerdicts.push_back(verdicts[c]);
                const Figures f = measure(track.track.truth, kept, track.track.rate);
                totals[set * columns + m + 1].add(f);
                std::printf("   %4d/%-4d", f.found, f.falseHits);
                if (m == 0) firstKept = kept, firstVerdicts = keptVerdicts;
            }
            float gains[KeyGate::kBands];
            gate.bleedGains().get(gains);
            std::printf("  ");
            for (float g : gains) std::printf(" %5.1f", 20.0 * std::log10(g));
            std::printf("\n");
            if (options.spread) printSpread(all, candidates[t], verdicts);
            if (options.detail) printDetail(track, firstKept, firstVerdicts);
            std::fflush(stdout);
        }
    }
    for (int set = 0; set < 2; ++set) {
        const Totals* sums = &totals[set * columns];
        if (sums[0].hits == 0) continue;
        std::printf("  %-20s %5d %5d/%-5d", set ? "all held out" : "all the benchmark's", sums[0].hits, sums[0].found, sums[0].falseHits);
        for (size_t m = 0; m < options.margins.size(); ++m) std::printf("   %4d/%-4d", sums[m + 1].found, sums[m + 1].falseHits);
        std::printf("\n");
    }
}

// The gate's processing time per second of the track, in blocks, best of three runs.
double microsecondsPerSecond(const KeyTrack& track) {
    KeyGate gate;
    gate.allocate(static_cast<float>(track.track.rate), kBlock);
    const auto frames = static_cast<std::int64_t>(track.track.audio.size());
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        gate.reset();
        const auto begin = std::chrono::steady_clock::now();
        for (std::int64_t at = 0; at < frames; at += kBlock)
            gate.process(track.track.audio.data() + at, track.key.data() + at, static_cast<int32>(std::min<std::int64_t>(kBlock, frames - at)));
        best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    return best / (static_cast<double>(frames) / track.track.rate);
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = "placement-work";
    std::vector<std::string> only;
    int bars = 16;
    Options options;
    std::vector<Setting> given;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
        else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--bars") && i + 1 < argc) bars = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--margin") && i + 1 < argc) options.margins.push_back(std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--learnt")) options.learnt = true;
        else if (!std::strcmp(argv[i], "--spread")) options.spread = true;
        else if (!std::strcmp(argv[i], "--detail")) options.detail = true;
        else if (!std::strcmp(argv[i], "--set") && i + 1 < argc && std::strchr(argv[i + 1], '=')) {
            const std::string text = argv[++i];
            const size_t equals = text.rfind('=');
            given.push_back({text.substr(0, equals), std::atof(text.c_str() + equals + 1)});
        } else {
            std::fprintf(stderr, "usage: key_gate_bench [--work DIR] [--track NAME]... [--bars N] [--margin DB]... [--learnt] "
                                 "[--spread] [--detail] [--set NAME=VALUE]...\n");
            return 2;
        }
    }
    if (options.margins.empty()) options.margins = {4.5, 6.0, 7.5, 9.0};
    std::vector<KeyTrack> tracks;
    std::vector<bool> heldOut;
    std::vector<std::vector<VoiceStart>> strokes, detected;
    std::string error;
    for (const KeyTrackPlan& plan : keyTrackPlans()) {
        KitSamples samples;
        if (!loadKit(*plan.kit, plan.rate, work + "/kits", samples, &error)) return fail(error);
        KeyTrack track = buildKeyTrack(keyTrackSpec(plan.make(*plan.kit, plan.rate, bars, plan.seed), plan.heldOut), samples);
        bool wanted = only.empty();
        for (const std::string& name : only) wanted |= track.track.name == name;
        if (!wanted) continue;
        const std::string dir = work + "/key-tracks";
        if (!writeTrack(track.track, dir, &error) ||
            !plughost::writeFloatWav(markerPath(work, track.track.rate), markerSample(track.track.rate), &error))
            return fail(error);
        std::vector<Setting> settings = permissive();
        settings.insert(settings.end(), given.begin(), given.end());
        plughost::Audio output;
        if (!renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, dir + "/" + track.track.name + ".wav", markerPath(work, track.track.rate),
                            settings, work + "/key-candidates-" + track.track.name + ".wav", output, &error))
            return fail(error);
        detected.push_back(readStarts(output, markerLength(track.track.rate)));
        strokes.push_back(everyStroke(track));
        heldOut.push_back(plan.heldOut);
        tracks.push_back(std::move(track));
    }
    std::printf("The key gate: per track the hits, the candidates' found/false, then found/false at each margin.\n"
                "Bleed gains %s. Match: a start from %.0f ms before to %.0f ms after a true onset.\n",
                options.learnt ? "learnt from the whole track first" : "learnt as the track plays", MatchRule{}.earlyMs,
                MatchRule{}.lateMs);
    table("Every stroke a candidate (the gate alone):", tracks, heldOut, strokes, options);
    table("Drumlet2's starts as the candidates (level -32 dB, hold 20 ms, retrigger 6 dB, look-ahead 5 ms):", tracks, heldOut,
          detected, options);
    if (!tracks.empty()) {
        std::printf("\nCost, in blocks of %d:", kBlock);
        for (size_t t = 0; t < tracks.size(); t += 3)
            std::printf(" %.0f us per second of audio at %.0f kHz (%s);", microsecondsPerSecond(tracks[t]), tracks[t].track.rate / 1000,
                        tracks[t].track.name.c_str());
        std::printf("\n");
    }
    return 0;
}
