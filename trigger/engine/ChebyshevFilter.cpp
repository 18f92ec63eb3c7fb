/*
 * Places one pole pair for a low-pass prototype, turns it into recursion coefficients and shifts
 * those to the wanted cut-off as low-pass or high-pass. The header's process then runs them on
 * each sample. A redesign replaces only the coefficients and keeps the sample history, so a
 * running signal carries on.
 */
#include "trigger/engine/ChebyshevFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

ChebyshevFilter::ChebyshevFilter() { configure(0.25f, false, 0.5f); }

// One pole pair of the classic recipe (S. W. Smith, DSP Guide, chapter 20), designed in double
// precision and stored as floats.
void ChebyshevFilter::configure(float f, bool wantHighPass, float percentRipple) {
    if (f == frequency && percentRipple == ripple && wantHighPass == highPass) return;
    // At a cut-off of 0 the low-pass k would be 1 and its numerator would cancel to nothing.
    const float fc = std::clamp(f, 0.001f, 0.499f);
    frequency = fc;
    ripple = percentRipple;
    highPass = wantHighPass;

    const double pi = std::numbers::pi;
    double rp = -std::cos(pi / 4.0);
    double ip = std::sin(pi / 4.0);
    // Zero ripple keeps the pole on the circle, since es would be 0 and 1 / es infinite.
    if (percentRipple != 0.0f) {
        // Warp the pole from the circle onto an ellipse.
        const double pr = percentRipple;
        const double es = std::sqrt((100.0 / (100.0 - pr)) * (100.0 / (100.0 - pr)) - 1.0);
        const double vx = 0.5 * std::log(1.0 / es + std::sqrt(1.0 / (es * es) + 1.0));
        // Needs a ripple below about 29.3 percent: beyond it es exceeds 1 and the root of a
        // negative number makes the coefficients NaN.
        double kx = 0.5 * std::log(1.0 / es + std::sqrt(1.0 / (es * es) - 1.0));
        kx = (std::exp(kx) + std::exp(-kx)) / 2.0;
        rp = rp * ((std::exp(vx) - std::exp(-vx)) / 2.0) / kx;
        ip = ip * ((std::exp(vx) + std::exp(-vx)) / 2.0) / kx;
    }

    const double t = 2.0 * std::tan(0.5);
    const double w = 2.0 * pi * fc;
    const double m = rp * rp + ip * ip;
    double d = 4.0 - 4.0 * rp * t + m * t * t;
    const double x0 = t * t / d;
    const double x1c = 2.0 * t * t / d;
    const double x2c = t * t / d;
    const double y1c = (8.0 - 2.0 * m * t * t) / d;
    const double y2c = (-4.0 - 4.0 * rp * t - m * t * t) / d;

    // The prototype cuts off at w = 1, where the low-pass k is 0 and changes nothing; fc = 0.25
    // gives about -0.29.
    const double k = wantHighPass ? -std::cos(w / 2.0 + 0.5) / std::cos(w / 2.0 - 0.5)
                                  : std::sin(0.5 - w / 2.0) / std::sin(0.5 + w / 2.0);
    d = 1.0 + y1c * k - y2c * k * k;
    double na0 = (x0 - x1c * k + x2c * k * k) / d;
    double na1 = (-2.0 * x0 * k + x1c + x1c * k * k - 2.0 * x2c * k) / d;
    double na2 = (x0 * k * k - x1c * k + x2c) / d;
    double nb1 = (2.0 * k + y1c + y1c * k * k - 2.0 * y2c * k) / d;
    double nb2 = (-k * k - y1c * k + y2c) / d;
    // The high-pass mirrors the spectrum, which flips the sign of the one-sample-delay terms only.
    if (wantHighPass) {
        na1 = -na1;
        nb1 = -nb1;
    }
    a0 = static_cast<float>(na0);
    a1 = static_cast<float>(na1);
    a2 = static_cast<float>(na2);
    b1 = static_cast<float>(nb1);
    b2 = static_cast<float>(nb2);
}
