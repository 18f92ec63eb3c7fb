// Hit detection and the mix, seen through the plug-in file as a host sees them.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/DrumletRig.h"

using namespace rig;

namespace {

// The fixed seed gives the same values on every run, so an exact comparison cannot fail on one run
// and pass on the next.
std::vector<float> noise(int length, float amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> v(length);
    for (float& x : v) x = uniform(random);
    return v;
}

// A kick-like burst every 2000 frames.
std::vector<float> drums(int length) {
    std::vector<float> v(length);
    // The burst falls by a factor of e every 300 frames, to nearly nothing before the next one.
    // The sine starts at zero, so the level is first passed a few frames into the burst, not on
    // its first frame.
    for (int i = 0; i < length; ++i) v[i] = 0.9f * std::exp(-(i % 2000) / 300.0f) * std::sin(0.05f * (i % 2000));
    return v;
}

}  // namespace

TEST(Detection, QuietInputPassesUnchangedAtHalfWetAndDry) {
    // The defaults: wet and dry at 0.5, the tone filter on; nothing reaches the trigger level.
    auto plugin = loadPlugin(DRUMLET2_PATH);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(drumlet::loadSamples(*plugin, {impulse()}));
    plugin->resume();
    // Half the sum of two inputs within 0.07 stays below the default trigger level of 0.15. The
    // channels get different noise, so that mixing them up would show.
    const auto left = noise(3000, 0.07f, 1), right = noise(3000, 0.07f, 2);
    std::vector<float> outLeft(3000), outRight(3000);
    float* in[2] = {const_cast<float*>(left.data()), const_cast<float*>(right.data())};
    float* out[2] = {outLeft.data(), outRight.data()};
    plugin->processReplacing(in, out, 3000);
    // Compared exactly: at 0.5 the dry signal must pass without even a rounding error, and the
    // tone filter must not touch it.
    EXPECT_EQ(outLeft, left);
    EXPECT_EQ(outRight, right);

    // After the noise, silence must give exact zeros at once, with no tail from a filter.
    std::vector<float> silence(3000, 0.0f);
    in[0] = in[1] = silence.data();
    plugin->processReplacing(in, out, 3000);
    EXPECT_EQ(outLeft, silence);
    EXPECT_EQ(outRight, silence);
}

TEST(Detection, AStepStartsOneHitOnItsFirstSampleWithItsVelocity) {
    Drumlet drumlet({impulse()});
    ASSERT_TRUE(drumlet);
    std::vector<float> step(3000, 0.0f);
    std::fill(step.begin() + 700, step.end(), 0.5f);  // crosses a block boundary while it lasts
    const auto out = drumlet.render(step);
    const auto hits = hitsOf(out.left);
    // The signal stays over the level for 2300 frames, longer than the hold time, and still counts
    // as one hit.
    ASSERT_EQ(framesOf(hits), std::vector<int>{700});
    // The voice's level is v * 1 + 1 - 1 at Level Mod 100 %, exact to a float's step at 1.
    EXPECT_NEAR(hits[0].second, velocityOf(0.5f, 0.15f), 1e-7f);
    EXPECT_EQ(out.right[700], hits[0].second);
}

TEST(Detection, InputsAndTriggerLevelGiveTheDetectorAmplitude) {
    // One connected input feeds the detector at a quarter, two at an eighth of their sum, and a
    // trigger level of 0 works as 0.01.
    struct Case {
        const char* what;
        bool secondInput;
        float left, right, level;
        bool hit;
        float velocity;
    } cases[] = {
        {"one input over the level", false, 0.16f, 0.0f, 0.15f, true, velocityOf(0.16f, 0.15f)},
        {"one input under it", false, 0.14f, 0.0f, 0.15f, false, 0.0f},
        {"two inputs, half of it each", true, 0.16f, 0.0f, 0.15f, false, 0.0f},
        {"two inputs over the level", true, 0.16f, 0.16f, 0.15f, true, velocityOf(0.16f, 0.15f)},
        {"level 0, just under 0.01", false, 0.0099f, 0.0f, 0.0f, false, 0.0f},
        {"level 0, just over 0.01", false, 0.0101f, 0.0f, 0.0f, true, velocityOf(0.0101f, 0.01f)},
    };
    // At a level of 0.15 the detector needs 0.0375. One input of 0.16 gives 0.04 and triggers; the
    // same input with a silent second one gives 0.02 and does not; two of 0.16 give 0.04 again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drumlet drumlet({impulse()}, {{kTriggerLevel, c.level}});
        ASSERT_TRUE(drumlet);
        drumlet.host().inputConnected[1] = c.secondInput;
        const auto out = drumlet.render(pulses(600, {100}, c.left), pulses(600, {100}, c.right));
        const auto hits = hitsOf(out.left);
        // Without a hit there is no first element to read, and the velocity in that row is not
        // used.
        if (!c.hit) {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(framesOf(hits), std::vector<int>{100});
        EXPECT_NEAR(hits[0].second, c.velocity, 1e-7f);
    }
}

TEST(Detection, HoldTimeKeepsTheHitAfterTheSignalFalls) {
    // 999 times 0.2 squared is 39.96 ms, or 1762 whole samples at 44100 Hz. With the pulse ending
    // at 109, a sample at 1871 still belongs to the old hit and one at 1872 starts a new one.
    const int hold = static_cast<int>(44100.0 * 999.0 * 0.2 * 0.2 / 1000.0);  // 39.96 ms in samples
    const int last = 109;                                                     // a pulse from 100 to 109
    std::vector<int> pulse;
    for (int i = 100; i <= last; ++i) pulse.push_back(i);
    // Takes the frames by value, so the pulse that the cases share is not extended.
    auto with = [&](std::vector<int> frames, int extra) {
        frames.push_back(extra);
        return frames;
    };
    struct Case {
        const char* what;
        float holdParam;
        std::vector<int> input, hits;
    } cases[] = {
        {"a level signal starts one hit", 0.2f, pulse, {100}},
        {"within the hold time no new hit", 0.2f, with(pulse, last + hold), {100}},
        {"right after it a new one", 0.2f, with(pulse, last + hold + 1), {100, last + hold + 1}},
        {"hold time 0: every sample a hit", 0.0f, {100, 101, 102, 300}, {100, 101, 102, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drumlet drumlet({impulse()}, {{kHoldTime, c.holdParam}});
        ASSERT_TRUE(drumlet);
        EXPECT_EQ(framesOf(hitsOf(drumlet.render(pulses(last + hold + 600, c.input)).left)), c.hits);
    }
}

TEST(Detection, FilterListenPlaysTheDetectorAndTheVoicesWaitForIt) {
    Drumlet drumlet({ramp()}, {{kLevelMod, 0.0f}});
    ASSERT_TRUE(drumlet);
    const auto first = drumlet.render(pulses(100, {0}));
    // The ramp's value names the frame that played: the hundredth frame is 100/4096, and the voice
    // is left waiting at 101.
    EXPECT_EQ(first.left[99], 100.0f / 4096.0f);

    // Listening: four times the detector signal on both outputs, clipped at 2, no sample.
    drumlet.host().setParam(kFilterListen, 1.0f);
    std::vector<float> left = noise(300, 0.1f, 3), right = noise(300, 0.1f, 4);
    // The two inputs add up to 10, an eighth of which is 1.25. That is clipped to 0.5, and four
    // times this gives the 2 expected below.
    left[10] = right[10] = 5.0f;
    left[20] = right[20] = -5.0f;
    // No hit while listening: the loud samples come after the trigger level is raised out of reach.
    drumlet.host().setParam(kPreTriggerGain, 0.0f);  // -24 dB
    const auto listened = drumlet.render(left, right);
    for (int i = 0; i < 300; ++i) {
        const float expected = 4.0f * std::clamp((left[i] + right[i]) * 0.125f, -0.5f, 0.5f);
        ASSERT_EQ(listened.left[i], expected) << i;
        ASSERT_EQ(listened.right[i], expected) << i;
    }
    EXPECT_EQ(listened.left[10], 2.0f);
    EXPECT_EQ(listened.left[20], -2.0f);

    drumlet.host().setParam(kFilterListen, 0.0f);
    const auto after = drumlet.render(std::vector<float>(3, 0.0f));
    // The voice goes on at 101, where it stopped. Had it run on silently while listening, it would
    // be 300 frames further.
    EXPECT_EQ(after.left[0], 101.0f / 4096.0f);
    EXPECT_EQ(after.left[2], 103.0f / 4096.0f);
}

TEST(Detection, WithoutOutputTwoOutputOneCarriesTheMeanOfTheVoice) {
    // A stereo sample of 0.5 left and 0.25 right, at unity; dry at unity.
    Drumlet drumlet({sample("stereo", std::vector<float>(2000, 0.5f), std::vector<float>(2000, 0.25f))},
                    {{kLevelMod, 0.0f}, {kDryLevel, 0.5f}});
    ASSERT_TRUE(drumlet);
    drumlet.host().outputConnected[1] = false;
    std::vector<float> left(600, 0.0f), right(600, 0.0f);
    std::fill(left.begin() + 100, left.begin() + 200, 0.6f);
    std::fill(right.begin() + 100, right.begin() + 200, 0.4f);
    // The 7 marks the second output, which is not connected: it must still be there afterwards, as
    // nothing may be written to that array.
    std::vector<float> outLeft(600), outRight(600, 7.0f);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    drumlet.host().processReplacing(in, out, 600);
    EXPECT_EQ(outLeft[99], 0.0f);
    // The voice gives the mean of 0.5 and 0.25, which is 0.375. The dry part is the left input's
    // 0.6 alone, without the right one's 0.4.
    EXPECT_EQ(outLeft[100], 0.375f + 0.6f);
    // The input ended at frame 200, so here the voice is heard on its own.
    EXPECT_EQ(outLeft[300], 0.375f);
    EXPECT_EQ(outRight, std::vector<float>(600, 7.0f));
}

TEST(Detection, ProcessAddsToWhatTheOutputsHeld) {
    // Two instances with the same settings, because a render moves voices and detector on and a
    // second pass through one instance would not start from the same state.
    Drumlet replacing({impulse()}, {{kDryLevel, 0.5f}}), accumulating({impulse()}, {{kDryLevel, 0.5f}});
    ASSERT_TRUE(replacing && accumulating);
    const auto input = drums(3000);
    const auto expected = replacing.render(input);
    // The outputs start from different values, so that adding to the wrong channel would show.
    std::vector<float> left(3000, 0.25f), right(3000, -0.5f);
    float* in[2] = {const_cast<float*>(input.data()), const_cast<float*>(input.data())};
    float* out[2] = {left.data(), right.data()};
    accumulating.host().process(in, out, 3000);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(left[i], 0.25f + expected.left[i]) << i;
        ASSERT_EQ(right[i], -0.5f + expected.right[i]) << i;
    }
}

TEST(Detection, TheBlockLengthDoesNotChangeTheSound) {
    // The defaults with filters on and a block longer than the host announced (512), which is played
    // in pieces of the scratch buffers' size.
    const std::vector<std::pair<int, float>> params = {
        {kLowCutFreq, 0.1f}, {kHighCutFreq, 0.8f}, {kPeakGain, 0.6f}, {kFilterMod, 0.3f}, {kDryLevel, 0.5f}, {kPlayMode, kFadesOut}};
    const auto input = drums(20000);
    std::vector<Output> outputs;
    for (int block : {64, 512, 5000}) {
        Drumlet drumlet({ramp()}, params);
        ASSERT_TRUE(drumlet);
        outputs.push_back(drumlet.render(input, {}, block));
    }
    // Makes sure that there is something to compare, as three silent outputs would also be equal.
    EXPECT_FALSE(hitsOf(outputs[0].left).empty());
    for (size_t k = 1; k < outputs.size(); ++k) {
        EXPECT_EQ(outputs[k].left, outputs[0].left);
        EXPECT_EQ(outputs[k].right, outputs[0].right);
    }
}

TEST(Detection, InPlaceBuffersGiveTheSameSound) {
    // Hosts may hand the same arrays as inputs and outputs.
    const std::vector<std::pair<int, float>> params = {{kFilterMod, 0.3f}, {kDryLevel, 0.5f}, {kLowCutFreq, 0.1f}};
    Drumlet separate({ramp()}, params), inPlace({ramp()}, params);
    ASSERT_TRUE(separate && inPlace);
    const auto input = drums(4000);
    const auto expected = separate.render(input);
    std::vector<float> left = input, right = input;
    float* io[2] = {left.data(), right.data()};
    // Blocks of 500 frames walk through the arrays, each overwriting its input with its output. A
    // frame must therefore be read from both inputs before either output is written, or the dry
    // sound and the detector would get processed samples.
    for (int start = 0; start < 4000; start += 500) {
        float* block[2] = {io[0] + start, io[1] + start};
        inPlace.host().processReplacing(block, block, 500);
    }
    EXPECT_EQ(left, expected.left);
    EXPECT_EQ(right, expected.right);
}
