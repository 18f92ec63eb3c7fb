// Values that are not numbers, or absurd ones, from the input, the host, a project or a sample file:
// the output is finite again from the first block after the bad value has gone, and finite input
// with finite settings never gives a non-finite sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/DrumletRig.h"

namespace {

using rig::Drumlet;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kBlock = 256;
constexpr int kPeakGainParam = 3;
constexpr int kPeakQParam = 4;
constexpr int kPreGainParam = 6;

// A hit at the start of every fourth block, on both inputs, and a quiet hum between that keeps the
// dry sound and the filters busy.
std::vector<float> drumTrack(int blocks) {
    std::vector<float> v(static_cast<size_t>(blocks) * kBlock);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.01f * std::sin(0.05f * static_cast<float>(i));
    for (int b = 0; b < blocks; b += 4) v[static_cast<size_t>(b) * kBlock] = 0.8f;
    return v;
}

// The first frame at or after `from` that is not finite, or -1.
int firstNonFinite(const rig::Output& out, size_t from) {
    for (size_t i = from; i < out.left.size(); ++i)
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i])) return static_cast<int>(i);
    return -1;
}

bool sounds(const std::vector<float>& v, size_t from) {
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] != 0.0f) return true;
    return false;
}

std::string steadySample() { return rig::sample("steady-long", std::vector<float>(40000, 0.5f)); }

// A long steady sample, the dry sound on and the tone filter following the velocity: every part of
// the processing that keeps state is in use.
Drumlet tonedDrumlet() {
    return Drumlet({steadySample()},
                   {{kDryLevel, 0.5f}, {kFilterMod, 0.5f}, {kLowCutFreq, 0.1f}, {kHighCutFreq, 0.8f},
                    {kPeakGainParam, 0.7f}, {kHoldTime, 0.1f}});
}

// Renders blocks one by one; before block `bad` the case does its harm, before block `bad + 1` it
// undoes it.
rig::Output renderAround(Drumlet& drumlet, const std::vector<float>& input, int bad,
                         const std::function<void(plughost::PluginInstance&, std::vector<float>&)>& harm,
                         const std::function<void(plughost::PluginInstance&)>& undo) {
    rig::Output out;
    const int blocks = static_cast<int>(input.size()) / kBlock;
    for (int b = 0; b < blocks; ++b) {
        std::vector<float> block(input.begin() + b * kBlock, input.begin() + (b + 1) * kBlock);
        if (b == bad) harm(drumlet.host(), block);
        if (b == bad + 1) undo(drumlet.host());
        const rig::Output part = drumlet.render(block, {}, kBlock);
        out.left.insert(out.left.end(), part.left.begin(), part.left.end());
        out.right.insert(out.right.end(), part.right.begin(), part.right.end());
    }
    return out;
}

TEST(NonFinite, OneBadBlockLeavesNoTrace) {
    struct Case {
        std::string name;
        std::function<void(plughost::PluginInstance&, std::vector<float>&)> harm;
        std::function<void(plughost::PluginInstance&)> undo;
    };
    auto nothing = [](plughost::PluginInstance&) {};
    auto setFor = [](int index, float bad, float good) {
        return Case{"parameter " + std::to_string(index) + " at " + std::to_string(bad),
                    [=](plughost::PluginInstance& p, std::vector<float>&) { p.setParam(index, bad); },
                    [=](plughost::PluginInstance& p) { p.setParam(index, good); }};
    };
    auto rateFor = [](float bad) {
        return Case{"sample rate " + std::to_string(bad),
                    [=](plughost::PluginInstance& p, std::vector<float>&) {
                        p.setSampleRate(bad);
                        // Set again with the rate in force, so that they are worked out from it.
                        p.setParam(kTriggerSmooth, 0.3f);
                        p.setParam(kHoldTime, 0.1f);
                    },
                    [=](plughost::PluginInstance& p) {
                        p.setSampleRate(44100.0f);
                        p.setParam(kTriggerSmooth, 0.3f);
                    }};
    };
    std::vector<Case> cases = {
        {"a NaN input sample on a hit", [](plughost::PluginInstance&, std::vector<float>& in) { in[0] = kNaN; }, nothing},
        {"a NaN input sample in the hum", [](plughost::PluginInstance&, std::vector<float>& in) { in[100] = kNaN; },
         nothing},
        {"an infinite input sample", [](plughost::PluginInstance&, std::vector<float>& in) { in[0] = kInf; }, nothing},
        {"a block of NaN", [](plughost::PluginInstance&, std::vector<float>& in) { in.assign(in.size(), kNaN); },
         nothing},
    };
    for (float bad : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
        cases.push_back(setFor(kPeakGainParam, bad, 0.7f));
        cases.push_back(setFor(kPreGainParam, bad, 0.5f));
        cases.push_back(setFor(kWetLevel, bad, 0.5f));
        cases.push_back(setFor(kLevelMod, bad, 1.0f));
        cases.push_back(setFor(kCrossfade, bad, 0.25f));
        cases.push_back(rateFor(bad));
    }
    const std::vector<float> input = drumTrack(16);
    constexpr int kBad = 4;  // a hit starts each bad block
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drumlet drumlet = tonedDrumlet();
        ASSERT_TRUE(drumlet);
        const rig::Output out = renderAround(drumlet, input, kBad, c.harm, c.undo);
        EXPECT_EQ(firstNonFinite(out, (kBad + 1) * kBlock), -1);
        // And it still plays: the hits after the bad block sound.
        EXPECT_TRUE(sounds(out.left, 12 * kBlock));
        // The tail the host asks for is a plain number of frames whatever the rate was.
        EXPECT_GE(drumlet.host().dispatch(effGetTailSize), 0);
    }
}

TEST(NonFinite, TheTailOfAnAbsurdRateIsANumber) {
    for (float rate : {kNaN, kInf, -kInf, 1e30f, -1.0f, 0.0f}) {
        SCOPED_TRACE(rate);
        auto plugin = loadPlugin(DRUMLET2_PATH);
        ASSERT_TRUE(plugin);
        plugin->setSampleRate(rate);
        const intptr tail = plugin->dispatch(effGetTailSize);
        EXPECT_GT(tail, 0);
        EXPECT_LE(tail, 2 * 10000000);
    }
}

// Finite settings of every kind, however far outside 0..1, and a record of -1 throughout as a
// project might hold it.
TEST(NonFinite, FiniteSettingsNeverGiveANonFiniteSample) {
    const std::vector<float> input = drumTrack(12);
    for (float fill : {-1.0f, 2.0f, 1e30f, -1e30f, 0.0f, 1.0f}) {
        SCOPED_TRACE(fill);
        for (bool asRecord : {false, true}) {
            Drumlet drumlet({steadySample(), rig::ramp()}, {{kDryLevel, 0.5f}});
            ASSERT_TRUE(drumlet);
            plughost::PluginInstance& host = drumlet.host();
            if (asRecord) {
                std::vector<std::uint8_t> chunk = host.getChunk(true);
                ASSERT_GE(chunk.size(), 228u);
                // Every value, sample setting and split: the 57 floats before the name.
                for (int k = 0; k < 57; ++k) std::memcpy(chunk.data() + 4 * k, &fill, 4);
                ASSERT_TRUE(host.setChunk(chunk, true));
            } else {
                for (int i = 0; i < host.numParams(); ++i)
                    if (i != kFilterListen) host.setParam(i, fill);
            }
            const rig::Output out = drumlet.render(input, {}, kBlock);
            EXPECT_EQ(firstNonFinite(out, 0), -1);
        }
    }
}

// A one-octave Peak Q of -1 makes the peaking filter unstable on its own terms; with the value kept
// in range the detector signal stays finite and the hits still trigger.
TEST(NonFinite, NegativeFilterSettingsStillDetect) {
    Drumlet drumlet({steadySample()}, {{kPeakGainParam, 0.9f}, {kPeakQParam, -1.0f}});
    ASSERT_TRUE(drumlet);
    const rig::Output out = drumlet.render(drumTrack(8), {}, kBlock);
    EXPECT_EQ(firstNonFinite(out, 0), -1);
    EXPECT_TRUE(sounds(out.left, 0));
}

// Float sample data that are not numbers or far beyond full scale play as silence and as a few
// units of full scale.
TEST(NonFinite, SampleFileValuesAreMadeSafe) {
    std::vector<float> data(2000, 0.25f);
    for (int i = 0; i < 2000; i += 7) data[i] = kNaN;
    for (int i = 3; i < 2000; i += 11) data[i] = kInf;
    for (int i = 5; i < 2000; i += 13) data[i] = -kInf;
    for (int i = 2; i < 2000; i += 17) data[i] = 3e38f;
    for (int i = 4; i < 2000; i += 19) data[i] = -1e20f;
    const std::string path = rig::sample("wild-floats", data, data);
    // Level Mod 100 %: a hit of full velocity plays the sample at unity, wet at unity, no dry.
    Drumlet drumlet({path}, {{kWetLevel, 0.5f}});
    ASSERT_TRUE(drumlet);
    std::vector<float> input(8192, 0.0f);
    input[0] = 1.0f;
    const rig::Output out = drumlet.render(input, {}, kBlock);
    EXPECT_EQ(firstNonFinite(out, 0), -1);
    float loudest = 0.0f;
    for (float v : out.left) loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.1f);
    EXPECT_LE(loudest, 8.0f);  // a few units, through the four-point interpolation
}

}  // namespace
