// How a hit's velocity shapes the sample it plays, written once for every start, bend and deferred
// hit: "Level Mod" is the share of the level that follows the velocity, "Pitch Mod" the octaves at
// full velocity.
#pragma once

#include <cmath>

inline float hitLevelOf(float velocity, float levelMod) { return velocity * levelMod + 1.0f - levelMod; }

// In double precision, so that every platform's library rounds it to the same float.
inline float hitRateOf(float velocity, float pitchMod) {
    return static_cast<float>(std::exp2(static_cast<double>(pitchMod * velocity)));
}
