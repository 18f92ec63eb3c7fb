// Two-pole Chebyshev low-pass or high-pass for the detector signal. Frequencies are fractions of the
// sample rate.
#pragma once

class ChebyshevFilter {
public:
    ChebyshevFilter();

    // Designs the filter; returns at once when nothing changed, so it can run every block.
    void configure(float frequency, bool highPass, float ripple);

    float process(float sample) {
        const float y = a0 * sample + a1 * x1 + a2 * x2 + b1 * y1 + b2 * y2 + 1e-24f;  // keeps silence out of denormals
        x2 = x1;
        x1 = sample;
        y2 = y1;
        y1 = y;
        return y;
    }

    float frequency = 0.0f;  // clamped cut-off
    float ripple = 0.0f;     // pass-band ripple in percent
    bool highPass = false;
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};
