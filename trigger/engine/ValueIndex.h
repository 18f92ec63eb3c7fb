// Turning a parameter's real value into a table index. Hosts and project files may send any float,
// NaN included, so every conversion clamps before it truncates.
#pragma once

#include <cmath>

inline int truncToIndex(float real, int lowest, int highest) {
    if (!(real >= static_cast<float>(lowest))) return lowest;  // also catches NaN
    if (real >= static_cast<float>(highest)) return highest;
    return static_cast<int>(real);
}
