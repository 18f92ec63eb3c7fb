// The "Sample Pitch" that a file of one rate gets when it is loaded at the host's rate. Hosts that
// hand over files by path (plughost's --sample) set the same value, so that a sample plays alike
// however it came in.
#pragma once

#include <cmath>

// The setting spans an octave either way: a file within an octave of the host's rate plays at its
// own speed, one further off is corrected by that octave only.
inline float pitchForRate(double fileRate, double hostRate) {
    double octaves = std::log2(fileRate / hostRate);
    if (std::isnan(octaves) || octaves > 1.0) octaves = 1.0;
    if (octaves < -1.0) octaves = -1.0;
    return static_cast<float>((octaves + 1.0) * 0.5);
}
