// Drum tracks with a key: the drum's microphone, into which each other drum bleeds 0.5 to 3 ms late
// (its own distance), and the key, the other drums' close signals summed as they are struck. The
// strokes come from the benchmark's patterns; kits the benchmark does not use give held-out tracks,
// built with room sound as well: a diffuse tail of the whole kit in both, the bleed with less high end,
// and the track's own drum reaching the other microphones too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/placement/DrumTracks.h"

namespace placement {

// Kits with kick, snare, floor tom and closed hi-hat that the benchmark's tracks do not use.

struct KeyTrackSpec {
    TrackSpec track;                       // strokes, bleed gains and noise; its one delay is not used
    double delayMs[drumCount] = {0, 0, 0, 0};  // how much later each other drum reaches this microphone
    bool room = false;
    float ownInKey = 0.0f;  // the track's drum in the key, as the other microphones pick it up
};

// The spec with a delay of its own, 0.5 to 3 ms, for each other drum.
KeyTrackSpec keyTrackSpec(const TrackSpec& track, bool room);

struct KeyTrack {
    Track track;             // the drum's microphone and the truth of its strokes
    std::vector<float> key;  // as long as the track
    std::vector<TruthHit> bleed;   // where each other drum's stroke reaches the microphone, in time order
};

KeyTrack buildKeyTrack(const KeyTrackSpec& spec, const KitSamples& samples);

// The key alone of a track built by buildTrack (the other drums' close signals summed as they are
// struck, and with `room` the room's sound and the track's own drum as the other microphones pick
// them up, as buildKeyTrack makes it), `frames` long.
std::vector<float> keyOfTrack(const TrackSpec& track, const KitSamples& samples, bool room, size_t frames);

struct KeyTrackPlan {
    TrackSpec (*make)(const Kit&, double, int, std::uint64_t);
    const Kit* kit;
    double rate;
    std::uint64_t seed;
    bool heldOut;  // a kit the benchmark does not use, with room sound
};
// The benchmark's six tracks, then nine held-out ones at 44.1, 48 and 96 kHz.
const std::vector<KeyTrackPlan>& keyTrackPlans();

}  // namespace placement
