/*
 * Turns frequency, gain and bandwidth into the coefficients process runs on, leaving its stored
 * samples alone so the signal carries on through a redesign.
 */
#include "trigger/engine/PeakFilter.h"

#include <cmath>
#include <numbers>

// The peaking equalizer of the Audio EQ Cookbook (R. Bristow-Johnson), with the bandwidth in octaves.
void PeakFilter::configure(float f, float newGainDb, float newBandwidth, std::int32_t newShape) {
    if (f == frequency && newGainDb == gainDb && newBandwidth == bandwidth && newShape == shape) return;
    frequency = f;
    gainDb = newGainDb;
    bandwidth = newBandwidth;
    shape = newShape;

    // Divided by 40 because the gain at the centre is a squared: 6 dB gives a = 1.413, about 1.995
    // in all.
    const double a = std::pow(10.0, newGainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f;
    const double sinW0 = std::sin(w0);
    // Needs f above 0, where w0 / sinW0 would be 0 / 0.
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * newBandwidth * w0 / sinW0);
    const double cosW0 = std::cos(w0);
    const double rb0 = 1.0 + alpha * a, rb1 = -2.0 * cosW0, rb2 = 1.0 - alpha * a;
    const double ra0 = 1.0 + alpha / a, ra1 = -2.0 * cosW0, ra2 = 1.0 - alpha / a;
    // At 0 dB a is 1, so b0 becomes 1.
    b0 = static_cast<float>(rb0 / ra0);
    b1 = static_cast<float>(rb1 / ra0);
    b2 = static_cast<float>(rb2 / ra0);
    a1 = static_cast<float>(ra1 / ra0);
    a2 = static_cast<float>(ra2 / ra0);
}
