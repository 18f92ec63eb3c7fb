// How well the fingerprint of a drum tells its strokes from the bleed, measured offline without the
// plug-in: the detector's hit finder runs over each track as the processing runs it (the mono input's
// detector signal, no detector filter, no pre-gain, the look-ahead on) and gives the candidate
// onsets; the fingerprint learns from the candidates at the permissive level, knowing nothing of the
// truth, and then judges each candidate within its look-ahead window as the processing would, when
// its mark falls due. Per track, strokes found and false triggers:
//   candidates    every candidate at the permissive level (the level alone, set low);
//   fingerprint   the candidates at the permissive level that the fingerprint lets through;
//   level alone   the hit finder at the level that finds the most within 2 % false, chosen knowing
//                 the truth (the best a level can do; "-" where no level keeps within 2 %);
//   both          the same search over the levels with the fingerprint on.
// The benchmark's six tracks (the tuning set) and tracks of three other kits in rooms (the held-out
// set, bench/placement/RoomTracks) are reported apart; "met" counts the tracks with 95 % found or
// more and 2 % false or fewer.
//
//   fingerprint_bench [--work DIR] [--bars N] [--track NAME]... [--level DB] [--lookahead MS]
//                     [--hold MS] [--retrigger DB] [--match SCORE] [--dump FILE] [--write]
//
// --dump writes every candidate at the permissive level with its score, its strength, what it
// truly is and its description, and every hit no candidate found; --write writes each track and
// its truth to WORK/tracks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/Placement.h"
#include "bench/placement/RoomTracks.h"
#include "trigger/engine/DetectorSample.h"
#include "trigger/engine/HitFinder.h"
#include "trigger/engine/StrokeFingerprint.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/engine/StrokeModel.h"

using namespace placement;

namespace {

struct Options {
    double levelDb = -36;
    double lookaheadMs = 10;
    double holdMs = 40;
    double retriggerDb = 6;  // 0: off
    float match = 0.5f;
};

struct Candidate {
    std::int64_t onset = 0;
    float level = 0;  // the detector's peak, as the mark gives it
    int frames = 0;
    float features[StrokeFingerprint::kFeatures] = {};
    float strength = 0;
};

// The hit finder over the track in pieces of 512 and the fingerprint beside it, each candidate
// described when its mark falls due.
std::vector<Candidate> findCandidates(const Track& track, const Options& o, double levelDb) {
    constexpr int32 kPiece = 512;
    const auto rate = static_cast<float>(track.rate);
    const auto latency = static_cast<int32>(std::lround(track.rate * o.lookaheadMs / 1000.0));
    HitFinder finder;
    StrokeFingerprint fingerprint;
    if (!finder.allocate(static_cast<int32>(std::ceil(track.rate * 0.010)), rate) || !fingerprint.prepare(rate, kPiece, 10.0f))
        return {};
    const HitFinder::Settings settings{latency, static_cast<int32>(track.rate * o.holdMs / 1000.0),
                                       static_cast<float>(std::pow(10.0, levelDb / 20.0)),
                                       o.retriggerDb > 0 ? static_cast<float>(std::pow(10.0, o.retriggerDb / 20.0)) : 0.0f,
                                       0.0f};
    std::vector<Candidate> found;
    float raw[kPiece], level[kPiece];
    HitFinder::Mark marks[HitFinder::kMaxMarks];
    const auto n = static_cast<std::int64_t>(track.audio.size());
    for (std::int64_t start = 0; start < n; start += kPiece) {
        const auto length = static_cast<int32>(std::min<std::int64_t>(kPiece, n - start));
        for (int32 i = 0; i < length; ++i) {
            const float d = detectorSample(track.audio[static_cast<size_t>(start + i)] * 0.25f);
            raw[i] = d * 4.0f;
            level[i] = amplitudeOf(d, 1.0f);
        }
        fingerprint.push(raw, length);
        const int32 count = finder.process(settings, raw, level, length, marks);
        for (int32 m = 0; m < count; ++m) {
            Candidate c;
            c.onset = start + marks[m].frame - latency;
            c.level = marks[m].amplitude;
            c.frames = fingerprint.describe(c.onset, c.features, &c.strength);
            found.push_back(c);
        }
    }
    return found;
}

Figures measureOnsets(const Track& track, const std::vector<Candidate>& candidates, const StrokeModel* model, float match) {
    std::vector<VoiceStart> starts;
    for (const Candidate& c : candidates)
        if (!model || model->score(c.features, c.frames) >= match) starts.push_back({c.onset, c.level, c.level});
    return measure(track.truth, starts, track.rate);
}

bool within(const Figures& f) { return f.falseHits * 50 <= f.hits; }
bool met(const Figures& f) { return f.found * 100 >= 95 * f.hits && within(f); }

// What a candidate that is no hit of the drum is: the bleed of a drum whose stroke arrived within
// 5 ms of it, the ring of a stroke of the drum within 150 ms before, or something else.
std::string causeOf(const TrackSpec& spec, const Room* room, std::int64_t onset) {
    const char* names[drumCount] = {"kick", "snare", "tom", "hat"};
    std::string cause = "other";
    double nearest = 0.005;
    for (const Stroke& s : spec.strokes) {
        const int d = static_cast<int>(s.drum);
        const bool own = s.drum == spec.drum;
        const double delay = own ? 0.0 : (room ? room->delayMs[d] : spec.bleedDelayMs[d]) / 1000.0;
        const double since = static_cast<double>(onset) / spec.rate - (s.seconds + delay);
        if (own && since > 0.005 && since < 0.150 && cause == "other") cause = "ring";
        if (!own && std::fabs(since) < nearest) {
            nearest = std::fabs(since);
            cause = std::string("bleed-") + names[d];
        }
    }
    return cause;
}

void dumpTrack(FILE* dump, const char* set, const TrackSpec& spec, const Room* room, const Track& track,
               const std::vector<Candidate>& candidates, const StrokeModel& model) {
    std::vector<VoiceStart> starts;
    for (const Candidate& c : candidates) starts.push_back({c.onset, c.level, c.level});
    const Figures f = measure(track.truth, starts, track.rate);
    std::vector<std::string> label(candidates.size());
    std::vector<double> offsetMs(candidates.size(), 0.0);
    for (size_t h = 0; h < track.truth.size(); ++h) {
        if (f.startOf[h] < 0) {
            std::fprintf(dump, "%s\t%s\t%lld\t%.6g\tmissed\t%s\n", set, track.name.c_str(),
                         static_cast<long long>(track.truth[h].onset), track.truth[h].peak, track.truth[h].kind.c_str());
            continue;
        }
        for (size_t c = 0; c < candidates.size(); ++c)
            if (candidates[c].onset == f.startOf[h] && label[c].empty()) {
                label[c] = "drum-" + track.truth[h].kind;
                offsetMs[c] = 1000.0 * static_cast<double>(candidates[c].onset - track.truth[h].onset) / track.rate;
            }
    }
    for (size_t c = 0; c < candidates.size(); ++c) {
        const Candidate& k = candidates[c];
        if (label[c].empty()) label[c] = causeOf(spec, room, k.onset);
        std::fprintf(dump, "%s\t%s\t%lld\t%.6g\t%d\t%.4f\t%s\t%.6g\t%.2f", set, track.name.c_str(), static_cast<long long>(k.onset),
                     k.level, k.frames, model.score(k.features, k.frames), label[c].c_str(), k.strength, offsetMs[c]);
        for (float v : k.features) std::fprintf(dump, "\t%.5g", v);
        std::fprintf(dump, "\n");
    }
}

// found and false; with `level`, the level in dB too ("-" throughout for no level)
void printCell(const Figures& f, bool level = false, double db = 0) {
    if (level && db != db) {
        std::printf(" | %5s %6s %4s %6s %4s", "-", "", "-", "", "");
        return;
    }
    const double hits = std::max(f.hits, 1);
    std::printf(" | %5d %5.1f%% %4d %5.1f%%", f.found, 100.0 * f.found / hits, f.falseHits, 100.0 * f.falseHits / hits);
    if (level) std::printf(" %4.0f", db);
}

Figures noneOf(int hits) {
    Figures f;
    f.hits = hits;
    return f;
}

struct Sum {
    Figures all, gated, level, both;
    int tracks = 0, gatedMet = 0, bothMet = 0;
    void add(Figures& into, const Figures& f) {
        into.hits += f.hits;
        into.found += f.found;
        into.falseHits += f.falseHits;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string work = "placement-work", dumpPath;
    std::vector<std::string> only;
    int bars = 16;
    bool writeTracks = false;
    Options o;
    for (int i = 1; i < argc; ++i) {
        auto number = [&](double& v) { v = std::atof(argv[++i]); };
        if (!std::strcmp(argv[i], "--work") && i + 1 < argc) work = argv[++i];
        else if (!std::strcmp(argv[i], "--bars") && i + 1 < argc) bars = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) only.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--level") && i + 1 < argc) number(o.levelDb);
        else if (!std::strcmp(argv[i], "--lookahead") && i + 1 < argc) number(o.lookaheadMs);
        else if (!std::strcmp(argv[i], "--hold") && i + 1 < argc) number(o.holdMs);
        else if (!std::strcmp(argv[i], "--retrigger") && i + 1 < argc) number(o.retriggerDb);
        else if (!std::strcmp(argv[i], "--match") && i + 1 < argc) o.match = static_cast<float>(std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) dumpPath = argv[++i];
        else if (!std::strcmp(argv[i], "--write")) writeTracks = true;
        else {
            std::fprintf(stderr,
                         "usage: fingerprint_bench [--work DIR] [--bars N] [--track NAME]... [--level DB] [--lookahead MS] "
                         "[--hold MS] [--retrigger DB] [--match SCORE] [--dump FILE] [--write]\n");
            return 2;
        }
    }
    FILE* dump = nullptr;
    if (!dumpPath.empty() && !(dump = std::fopen(dumpPath.c_str(), "w"))) {
        std::fprintf(stderr, "cannot write %s\n", dumpPath.c_str());
        return 1;
    }
    std::printf("The hit finder at %.0f dB, hold %.0f ms, retrigger %s, look-ahead %.1f ms (a whole description takes "
                "%.1f ms); the fingerprint judged at %.2f.\nA found stroke: an onset within %.0f ms before to %.0f ms "
                "after a true one.\n\n",
                o.levelDb, o.holdMs, o.retriggerDb > 0 ? (std::to_string(static_cast<int>(o.retriggerDb)) + " dB").c_str() : "off",
                o.lookaheadMs, StrokeFingerprint::windowMs(), o.match, MatchRule{}.earlyMs, MatchRule{}.lateMs);
    std::printf("%-22s %5s | %-25s | %-25s | %-30s | %-30s\n", "", "", "candidates", "fingerprint", "level alone",
                "both");
    std::printf("%-22s %5s", "track", "hits");
    for (int column = 0; column < 4; ++column)
        std::printf(" | %5s %6s %4s %6s%s", "found", "", "false", "", column >= 2 ? "   dB" : "");
    std::printf("\n");
    struct Set {
        const char* name;
        const std::vector<TrackPlan>* plans;
        bool room;
    };
    const Set sets[] = {{"tuning", &benchmarkTracks(), false}, {"held-out", &roomTracks(), true}};
    for (const Set& set : sets) {
        Sum sum;
        for (const TrackPlan& plan : *set.plans) {
            const TrackSpec spec = plan.make(*plan.kit, plan.rate, bars, plan.seed);
            bool wanted = only.empty();
            for (const std::string& name : only) wanted |= spec.name == name;
            if (!wanted) continue;
            std::string error;
            KitSamples samples;
            if (!loadKit(*plan.kit, plan.rate, work + "/kits", samples, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            const Room room = roomOf(plan.seed);
            const Track track = set.room ? buildRoomTrack(spec, samples, room) : buildTrack(spec, samples);
            if (writeTracks && !writeTrack(track, work + "/tracks", &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }

            const std::vector<Candidate> candidates = findCandidates(track, o, o.levelDb);
            StrokeLearner learner;
            for (const Candidate& c : candidates)
                if (c.frames == StrokeFingerprint::kFrames) learner.add(c.features, c.strength);
            StrokeModel model;
            learner.learn(model);

            const Figures all = measureOnsets(track, candidates, nullptr, 0.0f);
            const Figures gated = measureOnsets(track, candidates, &model, o.match);
            // The hit finder again at each level from the permissive one up, alone and with the
            // fingerprint learned above.
            Figures level, both;
            double levelDb = NAN, bothDb = NAN;
            for (double db = o.levelDb; db <= -3.0; db += 1.0) {
                const std::vector<Candidate> at = findCandidates(track, o, db);
                const Figures alone = measureOnsets(track, at, nullptr, 0.0f), judged = measureOnsets(track, at, &model, o.match);
                if (within(alone) && (levelDb != levelDb || alone.found > level.found)) level = alone, levelDb = db;
                if (within(judged) && (bothDb != bothDb || judged.found > both.found)) both = judged, bothDb = db;
            }
            std::printf("%-22s %5d", track.name.c_str(), all.hits);
            printCell(all);
            printCell(gated);
            printCell(level, true, levelDb);
            printCell(both, true, bothDb);
            std::printf("\n");
            std::fflush(stdout);
            ++sum.tracks;
            sum.add(sum.all, all);
            sum.add(sum.gated, gated);
            sum.add(sum.level, levelDb == levelDb ? level : noneOf(all.hits));
            sum.add(sum.both, bothDb == bothDb ? both : noneOf(all.hits));
            sum.gatedMet += met(gated);
            sum.bothMet += bothDb == bothDb && met(both);
            if (dump) dumpTrack(dump, set.name, spec, set.room ? &room : nullptr, track, candidates, model);
        }
        if (sum.tracks == 0) continue;
        std::printf("%-22s %5d", set.name, sum.all.hits);
        printCell(sum.all);
        printCell(sum.gated);
        printCell(sum.level);
        std::printf("     ");
        printCell(sum.both);
        std::printf("\n%-22s %5s | %25s | %21d met | %30s | %25d met\n\n", "", "", "", sum.gatedMet, "", sum.bothMet);
    }
    if (dump) std::fclose(dump);
    return 0;
}
