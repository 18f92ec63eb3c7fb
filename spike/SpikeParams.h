// Prickel's parameter indexes, the unit table and the conversions from a host's float to an index.
#pragma once

#include <cmath>

constexpr int kStepCount = 32;
constexpr int kPatternCount = 16;
constexpr int kUnitCount = 9;

enum SpikeParamIndex : int {
    kFirstLevelParam = 0,   // "Level 0" .. "Level 31"
    kFirstFlamParam = 32,   // "Flam 0" .. "Flam 31"
    kLoopLen = 64,
    kPattern = 65,
    kUnit = 66,
    kSwingAmount = 67,
    kFlamAmount = 68,
    kHumanize = 69,
    kStepOffset = 70,
    kSpikeParamCount = 71,
};

struct SpikeUnit {
    const char* name;
    double stepsPerBeat;
};

inline constexpr SpikeUnit kSpikeUnits[kUnitCount] = {
    {"64", 16.0}, {"32T", 12.0}, {"32", 8.0}, {"16T", 6.0}, {"16", 4.0},
    {"8T", 3.0},  {"8", 2.0},    {"4T", 1.5}, {"4", 1.0},
};

constexpr double kMostStepsPerBeat = 16.0;

// The largest integer not above x + 0.5, kept within lowest..highest. A host or a project file may
// hand over any float, NaN included; NaN gives lowest.
inline int nearestWithin(float x, int lowest, int highest) {
    const float rounded = std::floor(x + 0.5f);
    if (!(rounded >= static_cast<float>(lowest))) return lowest;
    if (rounded >= static_cast<float>(highest)) return highest;
    return static_cast<int>(rounded);
}

// Truncation toward zero for display texts, safe for any float.
inline int truncForDisplay(float x) {
    if (!(x == x)) return 0;
    if (x >= 1.0e9f) return 1000000000;
    if (x <= -1.0e9f) return -1000000000;
    return static_cast<int>(x);
}
