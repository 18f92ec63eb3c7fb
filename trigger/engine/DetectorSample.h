// The detection's view of the input, one sample at a time or four in the lanes of a vector: both
// give the same bits, so a loop may take either.
#pragma once

#include <algorithm>

#include "trigger/engine/Lanes.h"

// Clamped to the detector's range; an input that is not a number counts as silence, so that it
// never reaches the filters' state or starts a hit. T is float, or Lanes for four samples.
inline float detectorSample(float x) { return x == x ? std::clamp(x, -0.5f, 0.5f) : 0.0f; }
inline Lanes detectorSample(Lanes x) {
    const Lanes clamped = atMost(atLeast(x, Lanes{} - 0.5f), Lanes{} + 0.5f);  // std::clamp
    return pick(x == x, clamped, Lanes{});
}

// The detector's amplitude of a detector sample x, the one figure every test of the level reads:
// |x * gain * 4|, at most 1. T is float, or Lanes for four samples.
template <class T>
inline T amplitudeOf(T x, float gain) {
    const T a = magnitude(x * gain * 4.0f);
    return pick(1.0f < a, T{} + 1.0f, a);  // std::min(a, 1.0f)
}
