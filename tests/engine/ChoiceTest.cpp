// Which samples a hit plays, and how the sound ends, through the plug-in file.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/DrumletRig.h"

using namespace rig;

namespace {

// Impulses of 1, 0.5 and 0.25: the height of each hit tells the slot.
std::vector<std::string> threeSlots() { return {impulse(1.0f), impulse(0.5f), impulse(0.25f)}; }

std::vector<float> heights(Drumlet& drumlet, int hits) {
    std::vector<int> at;
    for (int k = 0; k < hits; ++k) at.push_back(50 * k);
    std::vector<float> values;
    for (auto [frame, value] : hitsOf(drumlet.render(pulses(50 * hits, at)).left)) values.push_back(value);
    return values;
}

}  // namespace

TEST(SampleChoice, SequencePlaysInTurnAndRestartsWithTheModeOrAResume) {
    // Level Mod off: every hit at unity, hold time 0: every pulse a hit.
    Drumlet drumlet(threeSlots(), {{kLevelMod, 0.0f}, {kHoldTime, 0.0f}, {kMultiMode, kSequence}});
    ASSERT_TRUE(drumlet);
    EXPECT_EQ(heights(drumlet, 4), (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));
    drumlet.host().setParam(kMultiMode, kDynamic);
    drumlet.host().setParam(kMultiMode, kSequence);
    EXPECT_EQ(heights(drumlet, 2), (std::vector<float>{1.0f, 0.5f}));
    drumlet.host().suspend();
    drumlet.host().resume();
    EXPECT_EQ(heights(drumlet, 1), (std::vector<float>{1.0f}));
}

TEST(SampleChoice, RandomRepeatsFromInstanceToInstance) {
    std::vector<std::vector<float>> runs;
    for (int instance = 0; instance < 2; ++instance) {
        Drumlet drumlet(threeSlots(), {{kLevelMod, 0.0f}, {kHoldTime, 0.0f}, {kMultiMode, kRandom}});
        ASSERT_TRUE(drumlet);
        runs.push_back(heights(drumlet, 30));
    }
    EXPECT_EQ(runs[0], runs[1]);
    const std::set<float> seen(runs[0].begin(), runs[0].end());
    EXPECT_EQ(seen, (std::set<float>{1.0f, 0.5f, 0.25f}));
}

TEST(SampleChoice, VelocityZonesCrossfadeAndStack) {
    // Trigger level 0.5, so that a detector amplitude a gives the velocity (a - 0.5) / 0.500001.
    // Crossfade 0: the factor is 10, a blend only within a tenth of a zone.
    const float root = std::sqrt(0.5f);
    struct Case {
        const char* what;
        float mode;
        std::vector<std::string> slots;
        std::vector<float> splits;
        float velocity, expected;
    } cases[] = {
        {"dynamic, well inside the top zone", kDynamic, {impulse(1.0f), impulse(0.5f)}, {0.5f}, 0.9f, 1.0f},
        {"dynamic, near the split", kDynamic, {impulse(1.0f), impulse(0.5f)}, {0.5f}, 0.52f,
         std::sqrt(0.7f) + 0.5f * std::sqrt(0.3f)},
        {"dynamic, on the split", kDynamic, {impulse(1.0f), impulse(0.5f)}, {0.5f}, 0.5f, root + 0.5f * root},
        {"dynamic, bottom zone", kDynamic, {impulse(1.0f), impulse(0.5f)}, {0.5f}, 0.1f, 0.5f},
        {"dynastack, middle zone", kDynastack, threeSlots(), {2.0f / 3.0f, 1.0f / 3.0f}, 0.5f, 0.75f},
        {"dynastack, top zone", kDynastack, threeSlots(), {2.0f / 3.0f, 1.0f / 3.0f}, 0.9f, 1.75f},
        {"a split at 0 and velocity 0: the bottom zone alone", kDynamic, {impulse(1.0f), impulse(0.5f)}, {0.0f}, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drumlet drumlet(c.slots, {{kLevelMod, 0.0f}, {kTriggerLevel, 0.5f}, {kMultiMode, c.mode}, {kCrossfade, 0.0f}},
                        c.splits);
        ASSERT_TRUE(drumlet);
        // Two inputs: the amplitude is half the sum.
        const float a = 0.5f + c.velocity * 0.500001f;
        const auto hits = hitsOf(drumlet.render(pulses(200, {10}, a)).left);
        ASSERT_EQ(framesOf(hits), std::vector<int>{10});
        EXPECT_NEAR(hits[0].second, c.expected, 2e-4f);
    }
}

TEST(SampleChoice, TheSoundFadesWhenTheHitEndsOrPlaysOn) {
    const int hold = static_cast<int>(44100.0 * 999.0 * 0.2 * 0.2 / 1000.0);
    const int end = 10 + hold;  // a pulse from 0 to 10; the hit ends this many samples later
    struct Case {
        float mode, smooth;
    } cases[] = {{kFadesOut, 0.1f}, {kFadesOut, 0.3f}, {kPlaysOn, 0.1f}};
    for (const Case& k : cases) {
        const float mode = k.mode;
        SCOPED_TRACE(::testing::Message() << "play mode " << mode << ", smoothing " << k.smooth);
        // "Trigger Smooth" in samples, and the fall per sample that halves the level in that time.
        const double smoothing = 44100.0 * (49.9 * k.smooth * k.smooth + 0.1) / 1000.0;
        const float c = static_cast<float>(std::pow(0.5, 1.0 / smoothing));
        Drumlet drumlet({constant(1.0f)}, {{kLevelMod, 0.0f}, {kPlayMode, mode}, {kTriggerSmooth, k.smooth}});
        ASSERT_TRUE(drumlet);
        std::vector<float> input(end + 6000, 0.0f);
        std::fill(input.begin(), input.begin() + 11, 0.5f);
        const auto out = drumlet.render(input).left;
        EXPECT_EQ(out[end - 1], 1.0f);
        if (mode == kPlaysOn) {
            EXPECT_EQ(out[end + 1000], 1.0f);
            continue;
        }
        // Halved every "Trigger Smooth", then silent once under 0.0001.
        EXPECT_FLOAT_EQ(out[end], c);
        EXPECT_NEAR(out[end + static_cast<int>(std::lround(smoothing * 3))], 0.125f, 0.01f);
        const double under = std::log(0.0001) / std::log(c);
        EXPECT_GT(out[end + static_cast<int>(under) - 1], 0.0f);
        EXPECT_EQ(out[end + static_cast<int>(under) + 1], 0.0f);
        EXPECT_EQ(out.back(), 0.0f);
    }
}

TEST(SampleChoice, AHitOnTheEmptySlotFadesWhatPlayedInsteadOfDoublingIt) {
    // "manual" on slot 1 while only slot 0 holds a sample: the second hit starts nothing.
    Drumlet drumlet({constant(1.0f)}, {{kLevelMod, 0.0f}, {kHoldTime, 0.0f}, {kMultiMode, 1.0f}});
    ASSERT_TRUE(drumlet);
    const auto first = drumlet.render(pulses(100, {0})).left;
    EXPECT_EQ(first[99], 1.0f);
    drumlet.host().setParam(kSampleSelect, 0.125f);
    const auto second = drumlet.render(pulses(2000, {0})).left;
    EXPECT_LT(second[0], 1.0f);  // the release voice's first faded sample, and nothing beside it
    EXPECT_LT(second[50], second[0]);
    EXPECT_EQ(second[1999], 0.0f);
}

TEST(SampleChoice, ChangingTheMultiModeSilencesTheSoundAtOnce) {
    Drumlet drumlet({constant(1.0f)}, {{kLevelMod, 0.0f}});
    ASSERT_TRUE(drumlet);
    EXPECT_EQ(drumlet.render(pulses(100, {0})).left[99], 1.0f);
    drumlet.host().setParam(kMultiMode, kSequence);
    EXPECT_EQ(drumlet.render(std::vector<float>(100, 0.0f)).left, std::vector<float>(100, 0.0f));
}
