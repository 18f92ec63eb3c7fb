// The detector and tone filters against their design formulas, evaluated here in double precision,
// and against what their frequency responses must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "trigger/engine/ChebyshevFilter.h"
#include "trigger/engine/DetectorSample.h"
#include "trigger/engine/PeakFilter.h"
#include "trigger/engine/ToneFilter.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Common ground for both filter classes and the references: feedback is subtracted and the
// coefficient of y is 1, so a design that stores its terms otherwise has to be converted before it
// is compared.
struct Biquad {
    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
    double b0, b1, b2, a1, a2;

    // Evaluates the transfer function on the unit circle at z^-1 = e^(-2 pi i f). f is in cycles
    // per sample, so 0 is a constant and 0.5 is half the sample rate.
    double magnitude(double f) const {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f);
        const std::complex<double> z2 = z1 * z1;
        return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
    }
};

// Smith's two-pole Chebyshev section, written out again from the book's steps.
Biquad chebyshevReference(double fc, bool highPass, double ripple) {
    // The pole of a Butterworth prototype on the unit circle, about -0.707 + 0.707i. Zero ripple
    // has to skip the block below, because es would be 0 and 1 / es infinite.
    double rp = -std::cos(kPi / 4), ip = std::sin(kPi / 4);
    if (ripple != 0) {
        // Ripple is in percent. For 10, es = sqrt(1.1111^2 - 1) = 0.484, vx = 0.736 and kx =
        // 1.238, which moves the pole to about -0.459 + 0.733i. Dividing by kx puts the -3 dB
        // point, not the end of the ripple, at the cut-off. Above about 29.3 percent 1 / es falls
        // below 1 and acosh gives NaN.
        const double es = std::sqrt(std::pow(100.0 / (100.0 - ripple), 2) - 1.0);
        const double vx = std::asinh(1.0 / es) / 2.0;
        const double kx = std::cosh(std::acosh(1.0 / es) / 2.0);
        rp *= std::sinh(vx) / kx;
        ip *= std::cosh(vx) / kx;
    }
    // The bilinear transform of a prototype whose cut-off is one radian per sample. Its gain at
    // zero frequency is 1 / m: exactly the Butterworth 1 without ripple, but about 1.34 at 10
    // percent, where m is 0.749.
    const double t = 2 * std::tan(0.5), w = 2 * kPi * fc, m = rp * rp + ip * ip;
    const double d = 4 - 4 * rp * t + m * t * t;
    const double x0 = t * t / d, x1 = 2 * t * t / d, x2 = t * t / d;
    const double y1 = (8 - 2 * m * t * t) / d, y2 = (-4 - 4 * rp * t - m * t * t) / d;
    // k moves the cut-off from one radian to w; at w = 1 the low-pass k is 0 and the prototype
    // stays as it is. The high-pass k equals the low-pass k for the mirrored frequency pi - w.
    const double k = highPass ? -std::cos(w / 2 + 0.5) / std::cos(w / 2 - 0.5) : std::sin(0.5 - w / 2) / std::sin(0.5 + w / 2);
    const double dd = 1 + y1 * k - y2 * k * k;
    double a0 = (x0 - x1 * k + x2 * k * k) / dd;
    double a1 = (-2 * x0 * k + x1 + x1 * k * k - 2 * x2 * k) / dd;
    double a2 = (x0 * k * k - x1 * k + x2) / dd;
    double b1 = (2 * k + y1 + y1 * k * k - 2 * y2 * k) / dd;
    double b2 = (-k * k - y1 * k + y2) / dd;
    // Negating the odd terms replaces z by -z, which mirrors the response about a quarter of the
    // sample rate and turns the low-pass designed at pi - w into a high-pass at w.
    if (highPass) {
        a1 = -a1;
        b1 = -b1;
    }
    // The book's recursion adds the feedback terms; as a biquad they change sign.
    return {a0, a1, a2, -b1, -b2};
}

// ChebyshevFilter names its feed-forward terms a and its feedback terms b, and adds the feedback,
// hence the crossed names and the minus signs.
Biquad asBiquad(const ChebyshevFilter& f) { return {f.a0, f.a1, f.a2, -f.b1, -f.b2}; }
Biquad asBiquad(const PeakFilter& f) { return {f.b0, f.b1, f.b2, f.a1, f.a2}; }

void expectClose(const Biquad& got, const Biquad& want) {
    // One tolerance serves all five coefficients, so a tiny feed-forward term is not held to a
    // relative precision that float cannot give beside feedback terms near -1.9 and 0.9. The
    // leading 1 keeps the tolerance at 1e-6 or more.
    const double scale = 1.0 + std::fabs(want.b0) + std::fabs(want.b1) + std::fabs(want.b2) + std::fabs(want.a1) +
                         std::fabs(want.a2);
    EXPECT_NEAR(got.b0, want.b0, 1e-6 * scale);
    EXPECT_NEAR(got.b1, want.b1, 1e-6 * scale);
    EXPECT_NEAR(got.b2, want.b2, 1e-6 * scale);
    EXPECT_NEAR(got.a1, want.a1, 1e-6 * scale);
    EXPECT_NEAR(got.a2, want.a2, 1e-6 * scale);
}

std::vector<float> noise(int n) {
    // The fixed seed makes each call return the same sequence, so a longer request starts with the
    // samples of a shorter one.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> x(n);
    for (float& v : x) v = uniform(random);
    return x;
}

TEST(ChebyshevFilter, CoefficientsFollowTheRecipe) {
    const struct {
        float f;
        bool highPass;
        float ripple;
    } cases[] = {{0.25f, false, 0.5f}, {0.01f, false, 10.0f}, {0.2f, false, 10.0f}, {0.45f, false, 0.0f},
                 {0.01f, true, 10.0f}, {0.1f, true, 10.0f},  {0.3f, true, 0.0f},   {0.002f, true, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << (c.highPass ? " high-pass " : " low-pass ") << c.ripple);
        ChebyshevFilter filter;
        filter.configure(c.f, c.highPass, c.ripple);
        expectClose(asBiquad(filter), chebyshevReference(c.f, c.highPass, c.ripple));
    }
}

TEST(ChebyshevFilter, WithoutRippleIsButterworthWithItsCutOffAtMinus3dB) {
    for (float fc : {0.01f, 0.1f, 0.3f}) {
        ChebyshevFilter low, high;
        low.configure(fc, false, 0.0f);
        high.configure(fc, true, 0.0f);
        EXPECT_NEAR(asBiquad(low).magnitude(0.0), 1.0, 1e-4) << fc;
        EXPECT_NEAR(asBiquad(low).magnitude(fc), std::sqrt(0.5), 1e-4) << fc;
        EXPECT_NEAR(asBiquad(high).magnitude(0.5), 1.0, 1e-4) << fc;
        EXPECT_NEAR(asBiquad(high).magnitude(fc), std::sqrt(0.5), 1e-4) << fc;
    }
}

// Gains are taken relative to the peak because a design with ripple does not have unit gain at
// zero frequency.
TEST(ChebyshevFilter, RippleOfTenPercentAndTheCutOffAtMinus3dBFromThePeak) {
    ChebyshevFilter low;
    low.configure(0.05f, false, 10.0f);
    const Biquad b = asBiquad(low);
    double peak = 0;
    // The peak of the ripple lies below the cut-off, so the search can stop there. The curve is
    // flat around its peak, so a step of 0.00001 misses hardly anything of the height.
    for (double f = 0; f <= 0.05; f += 0.00001) peak = std::max(peak, b.magnitude(f));
    // An even order starts at the trough of the ripple, 0.9 of the peak.
    EXPECT_NEAR(b.magnitude(0.0) / peak, 0.9, 1e-3);
    EXPECT_NEAR(b.magnitude(0.05) / peak, std::sqrt(0.5), 1e-3);
}

TEST(ChebyshevFilter, CutOffIsClampedToTheDesignableRange) {
    ChebyshevFilter atZero, atLowest, atHigh, atHighest;
    atZero.configure(0.0f, false, 10.0f);
    atLowest.configure(0.001f, false, 10.0f);
    atHigh.configure(0.7f, true, 10.0f);
    atHighest.configure(0.499f, true, 10.0f);
    // The filter keeps the clamped cut-off in frequency, not the one it was given; equal clamped
    // values must then lead to identical coefficients.
    EXPECT_EQ(atZero.frequency, 0.001f);
    EXPECT_EQ(atHigh.frequency, 0.499f);
    EXPECT_EQ(atZero.a0, atLowest.a0);
    EXPECT_EQ(atZero.b2, atLowest.b2);
    EXPECT_EQ(atHigh.a1, atHighest.a1);
    EXPECT_EQ(atHigh.b1, atHighest.b1);
}

TEST(ChebyshevFilter, SameSettingsAgainChangeNothing) {
    ChebyshevFilter filter;
    filter.configure(0.1f, true, 10.0f);
    // Running noise first fills the delay state. The byte comparison below then also fails if a
    // repeated configure clears that state, which would be heard as a click.
    for (float x : noise(100)) filter.process(x);
    const ChebyshevFilter before = filter;
    filter.configure(0.1f, true, 10.0f);
    EXPECT_EQ(std::memcmp(&before, &filter, sizeof filter), 0);
}

TEST(ChebyshevFilter, RunsTheDifferenceEquationAndSettlesOnAConstant) {
    ChebyshevFilter low, high;
    low.configure(0.05f, false, 0.0f);
    high.configure(0.05f, true, 10.0f);
    // The expected outputs come from the reference coefficients in double, not from the filter's
    // own, so a wrong design and a wrong recursion both show up here.
    const Biquad lb = chebyshevReference(0.05, false, 0.0), hb = chebyshevReference(0.05, true, 10.0);
    double lx1 = 0, lx2 = 0, ly1 = 0, ly2 = 0, hx1 = 0, hx2 = 0, hy1 = 0, hy2 = 0;
    const std::vector<float> x = noise(2000);
    for (float v : x) {
        const double ly = lb.b0 * v + lb.b1 * lx1 + lb.b2 * lx2 - lb.a1 * ly1 - lb.a2 * ly2;
        const double hy = hb.b0 * v + hb.b1 * hx1 + hb.b2 * hx2 - hb.a1 * hy1 - hb.a2 * hy2;
        // The older value has to be shifted before the newer one is overwritten, or both delays
        // would hold the current sample.
        lx2 = lx1, lx1 = v, ly2 = ly1, ly1 = ly;
        hx2 = hx1, hx1 = v, hy2 = hy1, hy1 = hy;
        ASSERT_NEAR(low.process(v), ly, 1e-5);
        ASSERT_NEAR(high.process(v), hy, 1e-5);
    }
    float l = 0, h = 0;
    // 5000 constant samples let the tail of the noise die out. The low-pass was designed without
    // ripple, so its gain at zero frequency is 1 and it settles on the input itself; the high-pass
    // settles on 0.
    for (int i = 0; i < 5000; ++i) l = low.process(0.3f), h = high.process(0.3f);
    EXPECT_NEAR(l, 0.3f, 1e-5);
    EXPECT_NEAR(h, 0.0f, 1e-5);
}

TEST(PeakFilter, CoefficientsFollowTheCookbookAndTheCentreGetsTheGain) {
    const struct {
        float f, gainDb, bandwidth;
    } cases[] = {{0.0756f, 12.0f, 0.51f}, {0.01f, -24.0f, 2.0f}, {0.2756f, 24.0f, 0.01f}, {0.000625f, 6.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " " << c.gainDb << " " << c.bandwidth);
        PeakFilter filter;
        filter.configure(c.f, c.gainDb, c.bandwidth, 4);
        // Dividing by 40 instead of 20 gives the square root of the linear gain. The numerator
        // uses alpha * a and the denominator alpha / a, so their ratio at the centre is a squared:
        // 12 dB gives a = 1.995 and a gain of 3.98.
        const double a = std::pow(10.0, c.gainDb / 40.0), w0 = 2 * kPi * c.f;
        const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * c.bandwidth * w0 / std::sin(w0));
        const double a0 = 1 + alpha / a;
        const Biquad want{(1 + alpha * a) / a0, -2 * std::cos(w0) / a0, (1 - alpha * a) / a0, -2 * std::cos(w0) / a0,
                          (1 - alpha / a) / a0};
        expectClose(asBiquad(filter), want);
        // The reference is checked against the requested gain first, so that an error in the
        // formulas above can't pass as agreement. The filter gets a wider margin for its float
        // coefficients.
        EXPECT_NEAR(20 * std::log10(want.magnitude(c.f)), c.gainDb, 1e-6);
        EXPECT_NEAR(20 * std::log10(asBiquad(filter).magnitude(c.f)), c.gainDb, 0.05);
    }
}

TEST(PeakFilter, WithoutGainPassesTheSignal) {
    PeakFilter filter;
    filter.configure(0.1f, 0.0f, 0.5f, 4);
    // At 0 dB a is 1, numerator and denominator coincide and the filter cancels out. The
    // coefficients must match exactly, while the output still carries the rounding of the
    // recursion.
    EXPECT_EQ(filter.b0, 1.0f);
    EXPECT_EQ(filter.b1, filter.a1);
    EXPECT_EQ(filter.b2, filter.a2);
    for (float x : noise(1000)) ASSERT_NEAR(filter.process(x), x, 1e-6);
}

TEST(PeakFilter, SameSettingsAgainChangeNothing) {
    PeakFilter filter;
    filter.configure(0.1f, 6.0f, 0.5f, 4);
    for (float x : noise(100)) filter.process(x);
    const PeakFilter before = filter;
    filter.configure(0.1f, 6.0f, 0.5f, 4);
    EXPECT_EQ(std::memcmp(&before, &filter, sizeof filter), 0);
}

// Amplitude of the filter's steady response to a sine of frequency f.
template <class Filter>
double measuredGain(Filter& filter, double f) {
    // The first 20000 samples let the start-up transient fade. The 20000 measured ones hold whole
    // periods for the frequency used here: 0.01 gives 200, so the products of sine and cosine
    // average out.
    const int settle = 20000, n = 20000;
    double i = 0, q = 0;
    for (int k = 0; k < settle + n; ++k) {
        const float y = filter.process(static_cast<float>(0.5 * std::sin(2 * kPi * f * k)));
        if (k >= settle) i += y * std::sin(2 * kPi * f * k), q += y * std::cos(2 * kPi * f * k);
    }
    // Combining both correlations makes the result independent of the filter's phase shift. Twice
    // the mean is the output amplitude, and 0.5 is the input's.
    return 2 * std::hypot(i, q) / n / 0.5;
}

TEST(ToneFilter, FourOnePoleStages) {
    for (float cutoff : {0.05f, 0.2f, 0.4f}) {
        ToneFilter filter;
        filter.setCutoff(cutoff);
        EXPECT_EQ(filter.coefficient, 2 * cutoff);
        const double c = 2.0 * cutoff, f = 0.01;
        // The response of one stage y += c * (x - y). For a cut-off of 0.05, c is 0.1, one stage
        // passes 0.859 at f = 0.01 and four in a row pass 0.545.
        const double stage = c / std::abs(1.0 - (1.0 - c) * std::polar(1.0, -2 * kPi * f));
        EXPECT_NEAR(measuredGain(filter, f), std::pow(stage, 4), 1e-3) << cutoff;
    }
}

TEST(ToneFilter, AtHalfTheRateItPassesTheSignal) {
    ToneFilter filter;
    // The coefficient becomes 1, so each stage takes over its input and keeps nothing of its
    // previous value.
    filter.setCutoff(0.5f);
    for (float x : noise(1000)) ASSERT_NEAR(filter.process(x), x, 1e-6);
}

// The forms the block processing runs, toneSample and the two channels in lanes, give what process
// gives sample by sample, down to the last bit.
TEST(ToneFilter, TheLaneFormGivesTheBitsOfProcess) {
    // Three stretches of 700: the left input, the right input and the source of the coefficients.
    const std::vector<float> x = noise(2100);
    ToneFilter left, right, single, laneLeft, laneRight;
    // Unequal starting states make swapped lanes or a lost initial state visible. They have to be
    // set before the pair is built from the two lane filters.
    left.stage1 = single.stage1 = laneLeft.stage1 = 0.3f;
    right.stage3 = laneRight.stage3 = -0.2f;
    TonePair pair(laneLeft, laneRight);
    for (int i = 0; i < 700; ++i) {
        // The coefficient changes on each sample and stays between 0.05 and 0.95, since the noise
        // is at most 0.5 in magnitude.
        const float c = 0.05f + 1.8f * std::fabs(x[1400 + i]);
        left.coefficient = right.coefficient = c;
        // The lane forms take the sample at full scale and run the stages at a quarter of it, so
        // process is fed and read with the same factors; the stage values compared at the end
        // match only at that scale.
        const float expectedLeft = 4.0f * left.process(0.25f * x[i]);
        const float expectedRight = 4.0f * right.process(0.25f * x[700 + i]);
        ASSERT_EQ(toneSample(single, x[i], c), expectedLeft) << i;
        float l = x[i], r = x[700 + i];
        pair.process(l, r, c);
        ASSERT_EQ(l, expectedLeft) << i;
        ASSERT_EQ(r, expectedRight) << i;
    }
    // The pair's state has to be written back before the filters can be compared. The single
    // filter is held against the left one because it got the same input.
    pair.storeTo(laneLeft, laneRight, left.coefficient);
    for (auto [got, one] : {std::pair{&laneLeft, &left}, std::pair{&laneRight, &right}, std::pair{&single, &left}}) {
        EXPECT_EQ(got->coefficient, one->coefficient);
        EXPECT_EQ(got->stage1, one->stage1);
        EXPECT_EQ(got->stage2, one->stage2);
        EXPECT_EQ(got->stage3, one->stage3);
        EXPECT_EQ(got->stage4, one->stage4);
    }
}

// The detector's clamp and amplitude on four lanes give the bits of the same on one float, also for
// the values at and beyond the edges: signed zeros, the clamp bounds and their neighbours,
// denormals, infinities and NaN.
TEST(DetectorSample, TheLaneFormsGiveTheBitsOfTheScalarForms) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, std::nextafter(0.5f, 1.0f), std::nextafter(-0.5f, -1.0f),
                                       std::nextafter(0.5f, 0.0f), 0.25f, -0.3f, 1e-40f, -1e-40f, 1e30f, -1e30f,
                                       inf, -inf, std::nanf(""), -std::nanf(""), 0.2499999f};
    // Comparing bit patterns tells -0.0 from 0.0 and lets a NaN equal itself, neither of which
    // float comparison does.
    auto bits = [](float x) {
        std::uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    // Zero gain turns infinity into NaN, and 1e30 on 1e30 overflows to infinity, which must end at
    // 1.
    for (float gain : {1.0f, 0.0f, 0.7f, 3.98f, 1e30f}) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Each value in every lane, beside three others.
            for (int lane = 0; lane < 4; ++lane) {
                float four[4];
                // The 4 keeps the offset positive, as k - lane goes down to -3. With i = 0 and
                // lane = 3 the lanes get values 1 to 4; as i runs through the table each value
                // reaches each lane.
                for (int k = 0; k < 4; ++k) four[k] = values[(i + static_cast<std::size_t>(k - lane + 4)) % values.size()];
                const Lanes clamped = detectorSample(loadLanes(four));
                const Lanes amplitude = amplitudeOf(loadLanes(four), gain);
                for (int k = 0; k < 4; ++k) {
                    ASSERT_EQ(bits(clamped[k]), bits(detectorSample(four[k]))) << four[k];
                    ASSERT_EQ(bits(amplitude[k]), bits(amplitudeOf(four[k], gain))) << four[k] << " gain " << gain;
                }
            }
            const float x = values[i];
            // x == x fails only for NaN, which becomes 0. Clamping leaves -0.0 negative.
            ASSERT_EQ(bits(detectorSample(x)), bits(x == x ? std::clamp(x, -0.5f, 0.5f) : 0.0f)) << x;
            // The argument order matters: std::min returns its first argument when the comparison
            // with NaN fails, so a NaN amplitude stays NaN.
            ASSERT_EQ(bits(amplitudeOf(x, gain)), bits(std::min(std::fabs(x * gain * 4.0f), 1.0f))) << x;
        }
    }
}

// Silence after a loud signal must decay into normal numbers, never denormals, which are slow.
TEST(Filters, SilenceAfterASignalNeverTurnsDenormal) {
    ChebyshevFilter low, high;
    low.configure(0.05f, false, 10.0f);
    high.configure(0.05f, true, 10.0f);
    PeakFilter peak;
    peak.configure(0.05f, 12.0f, 1.0f, 4);
    ToneFilter tone;
    tone.setCutoff(0.1f);
    for (float x : noise(100)) low.process(x), high.process(x), peak.process(x), tone.process(x);
    // Without a guard, 200000 zeros would be ample for the decay to pass through the denormal
    // range. The list is evaluated left to right, so the stages and delays are read after this
    // sample's process calls.
    for (int i = 0; i < 200000; ++i) {
        for (float y : {low.process(0.0f), high.process(0.0f), peak.process(0.0f), tone.process(0.0f), tone.stage1,
                        tone.stage2, tone.stage3, low.y2, high.y2, peak.y2})
            ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << i;
    }
}

}  // namespace
