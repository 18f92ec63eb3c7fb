// Drum tracks made of recorded multi-velocity kit samples (Debian's hydrogen-drumkits) placed at known
// onsets with known velocities, for measuring where a trigger places its replacements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace placement {

enum class Drum { Kick, Snare, Tom, Hat };
constexpr int drumCount = 4;

// One drum of a kit: its velocity layers, softest first, and the upper velocity bound of each.
struct KitDrum {
    std::vector<std::string> files;
    std::vector<float> layerTop;
};

struct Kit {
    std::string name;    // short name used for cached files
    std::string folder;  // under the drum-kit folder
    KitDrum drums[drumCount];
};

// The two kits the benchmark's tracks use: one of WAV files, one of FLAC files.
const Kit& blackPearlKit();
const Kit& milloKit();
// Three kits the benchmark leaves alone, for tracks that judge what was tuned on its own: one of AIFF
// files, one of 24-bit 48 kHz WAV files, one of FLAC files.
const Kit& pacificKit();
const Kit& forzeeKit();
const Kit& millo2Kit();
const std::string& drumKitFolder();  // /usr/share/hydrogen/data/drumkits

// A kit's layers as mono floats at one rate, each with its peak magnitude.
struct KitSamples {
    double rate = 44100.0;
    std::vector<std::vector<float>> layers[drumCount];
    std::vector<float> peaks[drumCount];
};

// Converts every layer with sox (FLAC and WAV alike, resampled to the rate) into cacheDir and reads it.
bool loadKit(const Kit& kit, double rate, const std::string& cacheDir, KitSamples& samples, std::string* error);

// One stroke of a track. Strokes of the track's own drum are the hits to find; the others bleed in.
struct Stroke {
    double seconds = 0;
    Drum drum = Drum::Kick;
    float velocity = 1.0f;  // 0..1; picks the layer and sets the peak (0.9 · velocity²)
    std::string kind;       // main, ghost, flam-grace, flam-main, double-first, double-second, roll, bleed
};

struct TrackSpec {
    std::string name;
    const Kit* kit = nullptr;
    double rate = 44100.0;
    Drum drum = Drum::Kick;
    double seconds = 0;
    std::vector<Stroke> strokes;
    float bleed[drumCount] = {0, 0, 0, 0};  // gain of each other drum in this drum's microphone
    // the other drums are farther from this microphone: when each one's sound arrives
    double bleedDelayMs[drumCount] = {1.5, 1.5, 1.5, 1.5};
    double bleedHighCutHz = 0;  // the bleed's high end lost on its way (a first-order low-pass), 0: kept
    float room = 0;             // the level of the room's sound of the whole kit in this microphone, 0: none
    float noise = 0.0005f;      // peak of the noise floor
    std::uint64_t seed = 1;
};

// A hit of the track's own drum: onset is where its placed sample first reaches 10 % of its own peak.
struct TruthHit {
    std::int64_t onset = 0;
    float velocity = 0;
    float peak = 0;
    std::string kind;
};

struct Track {
    std::string name;
    double rate = 44100.0;
    std::vector<float> audio;  // mono
    std::vector<TruthHit> truth;
};

// Deterministic stroke patterns: a kick with double kicks, a snare with ghost notes, flams and rolls,
// a ringing floor tom, each with bleed from the rest of the kit. bars = 16 for the benchmark.
TrackSpec kickTrack(const Kit& kit, double rate, int bars, std::uint64_t seed);
TrackSpec snareTrack(const Kit& kit, double rate, int bars, std::uint64_t seed);
TrackSpec tomTrack(const Kit& kit, double rate, int bars, std::uint64_t seed);
// A new user's first track: two plain kicks a bar under the snare's backbeat and the hi-hat's eighths.
TrackSpec firstKickTrack(const Kit& kit, double rate, int bars, std::uint64_t seed);

// The same track as recorded in a room: each other drum's bleed arriving 0.5 to 3 ms late (its own
// delay, drawn from the seed) with less high end, and the room's sound of the whole kit.
TrackSpec inRoom(TrackSpec spec);

Track buildTrack(const TrackSpec& spec, const KitSamples& samples);

// The benchmarks' tracks: kick, snare and tom of each kit at its kit's rate, each with a seed of its own.
struct TrackPlan {
    TrackSpec (*make)(const Kit&, double, int, std::uint64_t);
    const Kit* kit;
    double rate;
    std::uint64_t seed;
    bool room = false;  // recorded in a room (inRoom)
};
const std::vector<TrackPlan>& benchmarkTracks();
// The tracks that settings are tuned on: the benchmark's, and two of them again at the other rate,
// the same performance.
const std::vector<TrackPlan>& tuningTracks();
// Tracks made the same way from the three kits the benchmark does not use, in a room, and a new
// user's first kick track; one of them again at the other rate. Nothing is tuned on these.
const std::vector<TrackPlan>& heldOutTracks();

// index of the first sample at or above 10 % of the peak magnitude of a placed sample
std::int64_t onsetIndex(const std::vector<float>& sample, float gain);

// NAME.wav (32-bit float) and NAME.truth (a header line, then "onset velocity peak kind" per hit).
bool writeTrack(const Track& track, const std::string& dir, std::string* error);
bool readTruth(const std::string& path, std::vector<TruthHit>& truth, double& rate, std::string* error);

// Runs a program with its arguments (no shell); its output goes into log. Returns its exit status.
int runProgram(const std::vector<std::string>& argv, std::string* log);

// The small generator of the tracks: splitmix64, the same numbers everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next();
    double uniform(double low, double high);  // [low, high)
    bool chance(double p) { return uniform(0, 1) < p; }

private:
    std::uint64_t state;
};

}  // namespace placement
