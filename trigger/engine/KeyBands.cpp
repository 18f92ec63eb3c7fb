#include "trigger/engine/KeyBands.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Biquad {
    double b0, b1, b2, a1, a2;
};

enum class Shape { lowPass, bandPass, highPass };

// At `hz` (the corner, or the centre of a band-pass, whose peak is at 0 dB), normalised by a0.
Biquad design(Shape shape, double hz, double q, double rate) {
    const double w0 = 2.0 * std::numbers::pi * std::min(hz, 0.45 * rate) / rate;
    const double cosW0 = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (shape) {
        case Shape::lowPass:
            b0 = b2 = (1.0 - cosW0) / 2.0;
            b1 = 1.0 - cosW0;
            break;
        case Shape::bandPass:
            b0 = alpha;
            b2 = -alpha;
            break;
        case Shape::highPass:
            b0 = b2 = (1.0 + cosW0) / 2.0;
            b1 = -(1.0 + cosW0);
            break;
    }
    const double a0 = 1.0 + alpha;
    return {b0 / a0, b1 / a0, b2 / a0, -2.0 * cosW0 / a0, (1.0 - alpha) / a0};
}

// The Q of a band-pass whose -3 dB points lie at low and high.
double bandQ(double low, double high) { return std::sqrt(low * high) / (high - low); }

}  // namespace

void KeyBands::configure(float sampleRate) {
    const double rate = sampleRate > 1.0f ? sampleRate : 44100.0;
    const double edges[kBands - 1] = {kEdgesHz[0], kEdgesHz[1], kEdgesHz[2]};
    const Biquad bands[kBands] = {
        design(Shape::lowPass, edges[0], std::numbers::sqrt2 / 2.0, rate),
        design(Shape::bandPass, std::sqrt(edges[0] * edges[1]), bandQ(edges[0], edges[1]), rate),
        design(Shape::bandPass, std::sqrt(edges[1] * edges[2]), bandQ(edges[1], edges[2]), rate),
        design(Shape::highPass, edges[2], std::numbers::sqrt2 / 2.0, rate),
    };
    // The envelope's fall, as a time constant per band.
    static constexpr double kFallMs[kBands] = {10.0, 4.0, 1.5, 1.0};
    for (int32 b = 0; b < kBands; ++b) {
        b0[b] = static_cast<float>(bands[b].b0);
        b1[b] = static_cast<float>(bands[b].b1);
        b2[b] = static_cast<float>(bands[b].b2);
        a1[b] = static_cast<float>(bands[b].a1);
        a2[b] = static_cast<float>(bands[b].a2);
        fall[b] = static_cast<float>(std::exp(-1000.0 / (kFallMs[b] * rate)));
    }
    reset();
}
