// Reading the replaced hits off a trigger's output and measuring them against the true onsets.
//
// The replacement sample is a stereo marker of `length` frames: left 1.0, right (k + 1) / length at
// frame k. With the dry sound off, the left output is the voice's level, and right / left tells how
// far into its sample a lone voice is, so a voice starting over another still sounding shows as a
// break in that ramp, and while two sound their two levels follow from the two channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"
#include "tools/plughost/AudioFiles.h"

namespace placement {

// 20 ms: long enough for the voice's level to settle on the hit's peak before the marker ends.
int markerLength(double rate);
plughost::Audio markerSample(double rate);

struct VoiceStart {
    std::int64_t frame = 0;
    float first = 0;    // level on the first frame
    float settled = 0;  // level on its last frame (the marker's end or the frame before the next start)
};

std::vector<VoiceStart> readStarts(const plughost::Audio& output, int length);

// A start matches a hit when it lies from `early` before to `late` after the hit's onset; pairs are
// taken closest first, each hit and each start once.
struct MatchRule {
    double earlyMs = 5.0;
    double lateMs = 12.0;
};

struct Band {
    const char* name;
    float below;  // velocity bound
};
extern const Band velocityBands[3];  // soft < 0.4 <= medium < 0.7 <= loud
int bandOf(float velocity);          // the index of its band

struct Figures {
    int hits = 0, found = 0, missed = 0, falseHits = 0;
    std::vector<double> errorMs[3];  // |start − onset| of the matched hits, by velocity band
    int bandHits[3] = {0, 0, 0};
    double spearman = 0;             // true velocity against settled level, matched hits
    std::vector<double> firstOverSettled;
    int flamMains = 0, flamMainsFound = 0, seconds = 0, secondsFound = 0;
    std::vector<std::int64_t> startOf;  // per hit, the frame of its matched start, or -1
};

Figures measure(const std::vector<TruthHit>& truth, const std::vector<VoiceStart>& starts, double rate,
                const MatchRule& rule = {});

double quantile(std::vector<double> values, double q);  // linear between order statistics; NaN when empty
double spearman(const std::vector<double>& a, const std::vector<double>& b);

// A parameter set by name, as `plughost --set NAME=VALUE` takes it (VALUE 0..1).
struct Setting {
    std::string name;
    double value;
};

// The benchmarks' tracks of `bars` bars (all, or those named in `only`) built and written with their
// truth files to WORK/tracks, and the marker of each of their rates to WORK/marker-RATE.wav (markerPath).
// False with the reason in `error`.
bool prepareTracks(const std::string& work, int bars, const std::vector<std::string>& only, std::vector<Track>& tracks,
                   std::string* error);
// The same for the tracks of the plans given (tuningTracks, heldOutTracks).
bool prepareTracks(const std::string& work, const std::vector<TrackPlan>& plans, int bars,
                   const std::vector<std::string>& only, std::vector<Track>& tracks, std::string* error);
std::string trackPath(const std::string& work, const Track& track);
std::string markerPath(const std::string& work, double rate);

// What every measuring render shares: the marker heard alone at unity, its level following the
// velocity fully, no tone filter (which would smear the marker's edges; it shapes the sound, not the
// timing). None of these touch the detection.
const std::vector<Setting>& markerAlone();

// Renders a track through Drumlet2 with the marker as its one sample and the dry sound off; `more`
// are further arguments of plughost render (--hits-out FILE). False with plughost's own message (an
// unknown parameter name among them) in `error`.
bool renderDrumlet2(const std::string& plughost, const std::string& plugin, const std::string& trackWav,
                    const std::string& markerWav, const std::vector<Setting>& settings, const std::string& outWav,
                    plughost::Audio& output, std::string* error, const std::vector<std::string>& more = {});

// The note-ons of a MIDI file that `--hits-out` wrote, at their frames, their level the velocity over 127.
bool readHitNotes(const std::string& midPath, double rate, std::vector<VoiceStart>& notes, std::string* error);

// Each start's note is the first note-on not yet taken from it on (a hit's note goes out from its
// voice's start to the next start at the latest). Over the matched hits: the rank correlation of true
// velocity and note velocity, and how long after its voice each note went out, in ms.
struct NoteFigures {
    double spearman = 0;
    std::vector<double> delayMs;
};
NoteFigures measureNotes(const std::vector<TruthHit>& truth, const Figures& figures,
                         const std::vector<VoiceStart>& starts, const std::vector<VoiceStart>& notes, double rate);

// LSP Trigger's bank chunk as plughost saves it, with some of its values replaced by name: a record of
// the plug-in's state ("LSPU") holds one entry per port, a name and its value (a float, or a
// zero-terminated string for the sample file "sf_N"). False when a name is not in the chunk.
struct ChunkValue {
    std::string name;
    float number = 0;
    std::string text = {};  // used when the port holds a string
};
bool editLspChunk(std::vector<std::uint8_t>& chunk, const std::vector<ChunkValue>& values, std::string* error);

}  // namespace placement
