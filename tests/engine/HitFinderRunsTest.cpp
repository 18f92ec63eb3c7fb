// The hit finder passing runs of quiet samples whole against the same finder a sample at a time: the
// same marks, bit for bit, with "Retrigger" off and on, with and without the onset's high-pass, with
// and without a look-ahead, over pieces of many lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "trigger/engine/HitFinder.h"

namespace {

// Decaying low tones struck at uneven times and strengths, over a little noise, and a stretch of
// digital silence: what the detector reads off a drum track.
std::vector<float> drumSignal(double rate) {
    std::vector<float> x(static_cast<size_t>(rate * 3.0), 0.0f);
    std::uint32_t noise = 7;
    const double strokes[][2] = {{0.10, 0.9}, {0.31, 0.05}, {0.47, 0.6}, {0.52, 0.7}, {1.20, 0.2}, {2.40, 1.0}, {2.43, 0.3}};
    for (size_t i = 0; i < x.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / rate;
        double v = (t > 1.6 && t < 2.0) ? 0.0 : 2e-3 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        for (const auto& s : strokes)
            if (t >= s[0]) v += s[1] * std::exp(-(t - s[0]) / 0.04) * std::sin(2.0 * M_PI * 70.0 * (t - s[0]));
        x[i] = static_cast<float>(v);
    }
    return x;
}

struct Case {
    int32 latency;
    int32 hold;
    float retrigger;  // ratio, 0 off
    float lowCut;     // fraction of the rate, 0 off
};

}  // namespace

TEST(HitFinderRuns, QuietRunsGiveTheMarksOfASampleAtATime) {
    const double rate = 44100.0;
    const std::vector<float> raw = drumSignal(rate);
    std::vector<float> level(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) level[i] = std::fabs(raw[i]);
    // A short hold leaves a hit while its retrigger envelope still stands high over the quiet after it.
    const Case cases[] = {{441, 882, 0.0f, 0.0f}, {441, 882, 0.0f, 100.0f / 44100.0f}, {441, 882, 2.0f, 0.0f},
                          {0, 882, 0.0f, 0.0f},   {220, 882, 4.0f, 80.0f / 44100.0f}, {441, 20, 2.0f, 0.0f},
                          {441, 20, 1.5f, 100.0f / 44100.0f}};
    const int32 pieces[] = {1, 64, 511, 4096, 37, 1000};
    for (const Case& c : cases) {
        for (float threshold : {0.01f, 0.1f}) {
            SCOPED_TRACE(testing::Message() << "latency " << c.latency << ", hold " << c.hold << ", retrigger "
                                            << c.retrigger << ", low cut " << c.lowCut << ", level " << threshold);
            HitFinder runs, plain;
            ASSERT_TRUE(runs.allocate(441, static_cast<float>(rate)));
            ASSERT_TRUE(plain.allocate(441, static_cast<float>(rate)));
            const HitFinder::Settings settings{c.latency, c.hold, threshold, c.retrigger, c.lowCut};
            size_t at = 0, piece = 0, found = 0;
            while (at < raw.size()) {
                const auto n = static_cast<int32>(std::min<size_t>(pieces[piece++ % std::size(pieces)], raw.size() - at));
                HitFinder::Mark a[HitFinder::kMaxMarks], b[HitFinder::kMaxMarks];
                const int32 na = runs.process(settings, raw.data() + at, level.data() + at, n, a);
                const int32 nb = plain.processPlain(settings, raw.data() + at, level.data() + at, n, b);
                ASSERT_EQ(na, nb) << "in the piece at " << at;
                for (int32 k = 0; k < na; ++k) {
                    EXPECT_EQ(a[k].frame, b[k].frame);
                    EXPECT_EQ(a[k].amplitude, b[k].amplitude);
                    EXPECT_EQ(a[k].untilCrossing, b[k].untilCrossing);
                }
                found += static_cast<size_t>(na);
                at += static_cast<size_t>(n);
            }
            EXPECT_GT(found, 0u);
        }
    }
}
