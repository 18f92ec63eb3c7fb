// Peaking equalizer for the detector signal. Frequencies are fractions of the sample rate.
#pragma once

#include <cstdint>

class PeakFilter {
public:
    // Designs the filter; returns at once when nothing changed, so it can run every block.
    void configure(float frequency, float gainDb, float bandwidth, std::int32_t shape);

    float process(float sample) {
        const float y = b0 * sample + 1e-24f + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;  // keeps silence out of denormals
        x2 = x1;
        x1 = sample;
        y2 = y1;
        y1 = y;
        return y;
    }

    float frequency = 0.0f;
    float gainDb = 0.0f;
    float bandwidth = 0.0f;  // octaves
    std::int32_t shape = 0;  // 4 = peaking, the only shape in use
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
