// Drum tracks from kits the placement benchmark does not use, heard as a close microphone in a room
// hears them: each other drum's bleed arriving with a delay of its own (0.5 to 3 ms) and with less
// high end, and the room's reverberation over all of it. The strokes are the benchmark's patterns
// (double kicks, ghost notes, flams, rolls, a ringing floor tom), so that a method tuned on the
// benchmark's tracks can be judged on material it has never seen.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/placement/DrumTracks.h"

namespace placement {

// Three kits of other makers: one of AIFF files (BJA Pacific), one of stereo WAV files (Forzee), one
// of FLAC files (Millo's second kit).

struct Room {
    double delayMs[drumCount] = {1.5, 1.5, 1.5, 1.5};  // of each other drum in this drum's microphone
    double bleedLowPassHz = 6000;                      // the bleed's high end, lost on its way
    float reverb = 0.12f;                              // the room's level against the direct sound
    double reverbSeconds = 0.5;                        // its decay to -60 dB
};

// A room of its own for each seed: delays from 0.5 to 3 ms, a bleed low-pass from 4 to 8 kHz, a
// reverberation from -24 to -15 dB and from 0.3 to 0.8 s.
Room roomOf(std::uint64_t seed);

// The track of the spec in the room: its own drum's strokes as buildTrack places them (the truth is
// theirs), each other drum's with its delay and low-pass, the room over the sum, then the noise.
Track buildRoomTrack(const TrackSpec& spec, const KitSamples& samples, const Room& room);

// The held-out tracks: kick, snare and floor tom of each of the three kits, at 44.1, 48 and 96 kHz.
const std::vector<TrackPlan>& roomTracks();

}  // namespace placement
