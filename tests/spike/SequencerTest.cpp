// Prickel's spikes against the host's transport, through the plug-in file. At 120 beats per minute
// and 44100 Hz a sixteenth-note step lasts 5512.5 samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "spike/SpikeParams.h"
#include "tests/spike/PrickelRig.h"

using namespace spiketest;

namespace {

class SpikeSequencer : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = loadPrickel();
        ASSERT_TRUE(plugin);
    }
    // Level (step + 1) / 32 on each of the 32 steps of the current pattern, so a spike names its step.
    void setNumberedSteps() {
        for (int s = 0; s < 32; ++s) plugin->setParam(s, (s + 1) / 32.0f);
    }
    static int stepOf(float level) { return static_cast<int>(level * 32.0f + 0.5f) - 1; }
    std::vector<int> stepsPlayed(const std::vector<Spike>& spikes) {
        std::vector<int> steps;
        for (const Spike& s : spikes) steps.push_back(stepOf(s.level));
        return steps;
    }
    // One host block, returned as the spikes it holds, numbered from the start of the block.
    std::vector<Spike> block() { return spikesOf(render(*plugin, static_cast<std::size_t>(plugin->blockSize)).left); }

    std::unique_ptr<plughost::PluginInstance> plugin;
};

TEST_F(SpikeSequencer, WorkedTimingsAt120BeatsPerMinute) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, float>> settings;
        std::vector<Spike> spikes;  // within the first 12000 samples
    };
    const Case cases[] = {
        {"step 1 begins on sample 5513", {{1, 1.0f}}, {{5513, 1.0f}}},
        {"no swing: odd steps are not delayed", {{1, 1.0f}, {kSwingAmount, 0.0f}}, {{5513, 1.0f}}},
        {"full swing delays odd steps by 2067", {{0, 0.5f}, {1, 1.0f}, {kSwingAmount, 1.0f}},
         {{0, 0.5f}, {5513 + 2067, 1.0f}}},
        {"swing leaves even steps alone", {{2, 1.0f}, {kSwingAmount, 1.0f}}, {{11025, 1.0f}}},
        {"flam at 50% follows by 1378", {{0, 0.6f}, {32, 1.0f}}, {{0, 0.6f}, {1378, 0.6f}}},
        {"flam amount 0 gives one spike", {{0, 0.6f}, {32, 1.0f}, {kFlamAmount, 0.0f}}, {{0, 0.6f}}},
        {"flam on a swung step", {{1, 0.4f}, {33, 1.0f}, {kSwingAmount, 1.0f}, {kFlamAmount, 1.0f}},
         {{7580, 0.4f}, {7580 + 2756, 0.4f}}},
        {"a flam value under 0.5 is no flam", {{0, 0.6f}, {32, 0.49f}}, {{0, 0.6f}}},
        {"unit 8: step 1 at 11025", {{1, 1.0f}, {kUnit, 0.75f}}, {{11025, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plugin = loadPrickel();
        ASSERT_TRUE(plugin);
        for (const auto& [index, value] : c.settings) plugin->setParam(index, value);
        const Rendered out = render(*plugin, 12000);
        EXPECT_EQ(spikesOf(out.left), c.spikes);
        EXPECT_EQ(out.right, out.left);
    }
}

TEST_F(SpikeSequencer, StepZeroOfALoopOf16RepeatsEvery88200Samples) {
    plugin->setParam(0, 1.0f);
    const Rendered out = render(*plugin, 4 * 88200 + 100, 0.5f);
    const std::vector<Spike> expected = {{0, 1.0f}, {88200, 1.0f}, {176400, 1.0f}, {264600, 1.0f}, {352800, 1.0f}};
    EXPECT_EQ(spikesOf(out.left), expected);
    EXPECT_EQ(out.right, out.left);
}

TEST_F(SpikeSequencer, LoopLengthAndStepOffsetPickThePatternStep) {
    struct Case {
        int offset;
        std::vector<int> steps;
    };
    const Case cases[] = {{3, {3, 0, 1, 2, 3, 0, 1, 2}}, {5, {1, 2, 3, 0, 1, 2, 3, 0}}, {0, {0, 1, 2, 3, 0, 1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        plugin = loadPrickel();
        ASSERT_TRUE(plugin);
        setNumberedSteps();
        plugin->setParam(kLoopLen, stepsValue(3));
        plugin->setParam(kStepOffset, stepsValue(c.offset));
        const auto spikes = spikesOf(render(*plugin, 44100).left);  // steps 0 to 7
        EXPECT_EQ(stepsPlayed(spikes), c.steps);
    }
}

TEST_F(SpikeSequencer, PatternChangeTakesEffectAtTheNextStep) {
    plugin->setParam(0, 1.0f);
    plugin->setParam(1, 1.0f);
    plugin->setParam(kPattern, patternValue(2));
    plugin->setParam(1, 0.5f);
    plugin->setParam(kPattern, patternValue(0));
    auto spikes = spikesOf(render(*plugin, 5000).left);
    EXPECT_EQ(levelsOf(spikes), std::vector<float>{1.0f});
    plugin->setParam(kPattern, patternValue(2));
    spikes = spikesOf(render(*plugin, 6000).left, 5000);
    EXPECT_EQ(spikes, (std::vector<Spike>{{5513, 0.5f}}));
}

// The host stops, starts again where it stopped, relocates while playing and while stopped.
TEST_F(SpikeSequencer, FollowsATransportThatStopsRestartsAndRelocates) {
    setNumberedSteps();  // every step has a spike; loop length 16
    EXPECT_EQ(stepsPlayed(spikesOf(render(*plugin, 21 * 512).left)), (std::vector<int>{0, 1}));

    // Stopped at sample 10752: the first block still moved by a whole block and is rendered (step 2
    // begins in it, on 11025); after it, silence.
    plugin->transport.playing = false;
    EXPECT_EQ(block(), (std::vector<Spike>{{11025 - 10752, 3 / 32.0f}}));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(block().empty()) << i;

    // Started again where it stopped: the first block does not move and stays silent; then steps
    // play where they belong, step 3 on 16538.
    plugin->transport.playing = true;
    EXPECT_TRUE(block().empty()) << "first block after the restart";
    std::vector<Spike> spikes;
    for (int i = 0; i < 20; ++i) {
        const auto songSample = static_cast<std::size_t>(plugin->transport.samplePos);
        for (const Spike& s : block()) spikes.push_back({s.sample + songSample, s.level});
    }
    ASSERT_FALSE(spikes.empty());
    EXPECT_EQ(spikes.front(), (Spike{16538, 4 / 32.0f}));

    // Relocated while playing onto the first sample of step 40: loop length 16 plays step 8 at once.
    plugin->transport.locate(10.0, 44100.0);
    EXPECT_EQ(block(), (std::vector<Spike>{{0, 9 / 32.0f}}));

    // Relocated while stopped: one block is rendered from the new place, then silence again.
    plugin->transport.playing = false;
    block();
    block();
    plugin->transport.locate(3.0, 44100.0);  // step 12
    EXPECT_EQ(block(), (std::vector<Spike>{{0, 13 / 32.0f}}));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(block().empty()) << i;
}

TEST_F(SpikeSequencer, UnconnectedSecondOutputIsLeftAsPassed) {
    plugin->setParam(0, 1.0f);
    plugin->outputConnected[1] = false;
    const Rendered out = render(*plugin, 30000, 0.25f);
    EXPECT_EQ(spikesOf(out.left), (std::vector<Spike>{{0, 1.0f}}));
    for (std::size_t i = 0; i < out.right.size(); ++i) ASSERT_EQ(out.right[i], 0.25f) << i;
    plugin->outputConnected[1] = true;
    plugin->transport.playing = false;
    const Rendered stopped = render(*plugin, 2048, 0.25f);
    EXPECT_EQ(stopped.right, stopped.left) << "a silent block writes output 2 too";
}

TEST_F(SpikeSequencer, AccumulatingProcessOverwritesLikeReplacing) {
    setNumberedSteps();
    auto replacing = loadPrickel();
    ASSERT_TRUE(replacing);
    for (int s = 0; s < 32; ++s) replacing->setParam(s, (s + 1) / 32.0f);
    std::vector<float> left(512), right(512), refLeft(512), refRight(512), in(512, 0.5f);
    float* inputs[2] = {in.data(), in.data()};
    for (int b = 0; b < 40; ++b) {
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), 0.5f);
        float* outputs[2] = {left.data(), right.data()};
        float* refOutputs[2] = {refLeft.data(), refRight.data()};
        plugin->process(inputs, outputs, 512);
        replacing->processReplacing(inputs, refOutputs, 512);
        ASSERT_EQ(left, refLeft) << b;
        ASSERT_EQ(right, refRight) << b;
    }
}

// Choices where the host gives nothing usable: no step begins, nothing crashes, silence.
TEST_F(SpikeSequencer, HostsWithoutAUsableTransportGetSilence) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        bool provideTime;
        double tempo;
        double position;
    };
    const Case cases[] = {
        {"no time information", false, 120.0, 0.0}, {"tempo 0", true, 0.0, 0.0},
        {"negative tempo", true, -120.0, 4.0},      {"NaN tempo", true, nan, 0.0},
        {"infinite tempo", true, inf, 0.0},         {"huge tempo", true, 1.0e300, 0.0},
        {"NaN position", true, 120.0, nan},         {"huge position", true, 120.0, 1.0e300},
        {"position beyond the step count", true, 120.0, 2.0e8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plugin = loadPrickel();
        ASSERT_TRUE(plugin);
        setNumberedSteps();
        plugin->transport.provideTime = c.provideTime;
        plugin->transport.tempo = c.tempo;
        plugin->transport.ppqPos = c.position;
        const Rendered out = render(*plugin, 20000);
        EXPECT_TRUE(spikesOf(out.left).empty());
        EXPECT_EQ(out.right, out.left);
    }
}

TEST_F(SpikeSequencer, PendingSpikeCompletesWhenTimeInformationStops) {
    plugin->setParam(1, 1.0f);
    plugin->setParam(kSwingAmount, 1.0f);  // step 1's spike falls on 7580
    render(*plugin, 11 * 512);           // step 1 began on 5513, in block 10
    plugin->transport.provideTime = false;
    const auto spikes = spikesOf(render(*plugin, 8192).left, 11 * 512);
    EXPECT_EQ(spikes, (std::vector<Spike>{{7580, 1.0f}}));
}

// Before song position 0 the pattern runs on backwards: a two-beat pre-roll plays steps 8 to 15.
// (It starts at -2 rather than -1: a first block at -1, the position a new instance last "rendered",
// counts as a transport that has not moved.)
TEST_F(SpikeSequencer, PreRollPlaysThePatternBackwardsFromZero) {
    setNumberedSteps();
    plugin->transport.locate(-2.0, 44100.0);
    const auto spikes = spikesOf(render(*plugin, 44100 + 10).left);
    std::vector<Spike> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back({static_cast<std::size_t>(std::ceil(i * 5512.5)), (9 + i) / 32.0f});
    expected.push_back({44100, 1 / 32.0f});
    EXPECT_EQ(spikes, expected);
}

TEST_F(SpikeSequencer, HumanizeDelaysWithinAThirdOfAStepAndRepeats) {
    auto humanized = [](float amount, std::size_t frames) {
        auto p = loadPrickel();
        for (int s = 0; s < 32; ++s) p->setParam(s, 1.0f);
        p->setParam(kLoopLen, 1.0f);
        p->setParam(kHumanize, amount);
        return spikesOf(render(*p, frames).left);
    };
    const auto first = humanized(1.0f, 44100 * 4);
    EXPECT_EQ(humanized(1.0f, 44100 * 4), first) << "every instance starts from the same seed";
    ASSERT_EQ(first.size(), 32u);
    bool delayed = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const auto stepStart = static_cast<std::size_t>(std::ceil(i * 5512.5));
        ASSERT_GE(first[i].sample, stepStart) << i;
        ASSERT_LE(first[i].sample, stepStart + 1 + 5512.5 / 3.0) << i;
        delayed = delayed || first[i].sample != stepStart;
    }
    EXPECT_TRUE(delayed);

    // With "Humanize" at 0 no number is drawn: one render plays eight steps with it at 0 and then
    // turns it on; another has no time information for those eight steps, so none of them begins.
    // From step 8 (sample 44100) on both draw the same numbers.
    auto withZero = loadPrickel();
    auto withoutSteps = loadPrickel();
    for (auto* p : {withZero.get(), withoutSteps.get()}) {
        for (int s = 0; s < 32; ++s) p->setParam(s, 1.0f);
        p->setParam(kLoopLen, 1.0f);
    }
    // A whole number of blocks: a short last block would make the next one move by less than half a
    // block, which counts as a stopped transport.
    EXPECT_EQ(spikesOf(render(*withZero, 86 * 512).left).size(), 8u);
    withoutSteps->transport.provideTime = false;
    EXPECT_TRUE(spikesOf(render(*withoutSteps, 86 * 512).left).empty());
    withoutSteps->transport.provideTime = true;
    withZero->setParam(kHumanize, 1.0f);
    withoutSteps->setParam(kHumanize, 1.0f);
    const auto late = spikesOf(render(*withZero, 2 * 44100).left);
    EXPECT_EQ(late.size(), 16u);
    EXPECT_EQ(spikesOf(render(*withoutSteps, 2 * 44100).left), late);
}

// A host that places its blocks on a coarse grid of song positions (Ardour rounds them to 1/1920 of
// a beat, 11.5 samples here) puts some blocks a little behind or ahead of where the last one ended.
// Every step still plays once, and on the first sample whose position, as the host gave it, has
// reached the step; a block placed farther off than that rounding is a relocation, counted afresh.
TEST_F(SpikeSequencer, BlockPositionsThatJitterPlayEachStepOnce) {
    using Placement = std::function<double(std::size_t start)>;  // beats at a block's first sample
    const double beatsPerSample = 2.0 / 44100.0;
    auto exact = [=](std::size_t start) { return start * beatsPerSample; };
    auto ardour = [=](std::size_t start) { return std::round(start * beatsPerSample * 1920.0) / 1920.0; };
    auto movedBlock = [=](std::size_t movedStart, int samples) {
        return Placement([=](std::size_t start) {
            return (start + (start == movedStart ? samples : 0)) * beatsPerSample;
        });
    };
    struct Case {
        const char* what;
        int block;
        int unit;  // 4: "16", 5512.5 samples a step; 0: "64", 1378.125
        float swing;
        Placement placement;
        std::size_t frames;
        std::vector<Spike> spikes;  // none given: step k on the first sample that reached it
    };
    const Case cases[] = {
        {"rounded to ticks, blocks of 1024", 1024, 4, 0.0f, ardour, 44100 * 12, {}},
        {"rounded to ticks, blocks of 100, unit 64", 100, 0, 0.0f, ardour, 44100 * 3, {}},
        {"rounded to ticks, full swing", 1024, 4, 1.0f, ardour, 44100 * 12, {}},
        // Step 1 began on 5513, the last sample of a block; the next block is placed 3 samples back.
        {"one block rounded back across a boundary", 1838, 4, 0.0f, movedBlock(5514, -3), 12000,
         {{0, 1 / 32.0f}, {5513, 2 / 32.0f}, {11025, 3 / 32.0f}}},
        // The block after sample 5510 is placed 4 samples ahead, past the boundary of step 1.
        {"one block rounded ahead across a boundary", 1837, 4, 0.0f, movedBlock(5511, 4), 12000,
         {{0, 1 / 32.0f}, {5511, 2 / 32.0f}, {11025, 3 / 32.0f}}},
        {"14 samples back is a relocation", 1838, 4, 0.0f, movedBlock(5514, -14), 12000,
         {{0, 1 / 32.0f}, {5513, 2 / 32.0f}, {5527, 2 / 32.0f}, {11025, 3 / 32.0f}}},
        {"exact positions", 1000, 4, 0.0f, exact, 44100 * 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plugin = loadPrickel(c.block);
        ASSERT_TRUE(plugin);
        setNumberedSteps();
        plugin->setParam(kLoopLen, 1.0f);
        plugin->setParam(kUnit, c.unit / 8.0f);
        plugin->setParam(kSwingAmount, c.swing);
        const double stepsPerBeat = c.unit == 4 ? 4.0 : 16.0;
        const double swingDelay = std::trunc(0.5 * 22050.0 / stepsPerBeat * 0.75 * c.swing);

        std::vector<float> out(c.frames);
        std::vector<Spike> expected = c.spikes;
        int reached = -1;  // the step count of the sample before position 0
        std::vector<float> in(c.block), left(c.block), right(c.block);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        for (std::size_t start = 0; start < c.frames; start += c.block) {
            const int n = static_cast<int>(std::min<std::size_t>(c.block, c.frames - start));
            const double position = c.placement(start);
            plugin->transport.ppqPos = position;
            plugin->transport.samplePos = static_cast<double>(start);
            plugin->processReplacing(inputs, outputs, n);
            std::copy_n(left.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(start));
            for (int i = 0; i < n && c.spikes.empty(); ++i) {
                const int s = static_cast<int>(std::floor((position + i * beatsPerSample) * stepsPerBeat));
                for (; reached < s; ++reached) {
                    const std::size_t at = start + i + ((reached + 1) % 2 ? static_cast<std::size_t>(swingDelay) : 0);
                    if (at < c.frames) expected.push_back({at, ((reached + 1) % 32 + 1) / 32.0f});
                }
            }
        }
        ASSERT_GT(expected.size(), 2u);
        EXPECT_EQ(spikesOf(out), expected);
    }
}

}  // namespace

// A transport that moves exactly renders the same for every block size as one block holding the
// whole render does: a step whose boundary falls on a sample begins on that sample, whatever block it
// lies in (1.37 beats and 30429 samples at 120 beats per minute are 2.75 beats, step 11 of "16").
TEST(SpikeBlockSizes, EveryBlockSizeRendersAsOneWholeBlock) {
    struct Scenario {
        double start, tempo, rate;
        int unit, frames;
        float swing, flamAmount, humanize;
    };
    auto renderWith = [](const Scenario& s, const std::function<int()>& nextBlock) {
        auto plugin = loadPlugin(PRICKEL_PATH, static_cast<float>(s.rate), s.frames);
        for (int k = 0; k < 32; ++k) {
            plugin->setParam(k, (k + 1) / 32.0f);
            plugin->setParam(32 + k, k % 3 == 0 ? 1.0f : 0.0f);
        }
        plugin->setParam(kLoopLen, 1.0f);
        plugin->setParam(kUnit, s.unit / 8.0f);
        plugin->setParam(kSwingAmount, s.swing);
        plugin->setParam(kFlamAmount, s.flamAmount);
        plugin->setParam(kHumanize, s.humanize);
        plugin->transport.tempo = s.tempo;
        plugin->transport.locate(s.start, s.rate);
        const auto frames = static_cast<std::size_t>(s.frames);
        std::vector<float> out(frames), in(frames), left(frames), right(frames);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        for (int start = 0; start < s.frames;) {
            const int n = std::min(nextBlock(), s.frames - start);
            plugin->processReplacing(inputs, outputs, n);
            std::copy_n(left.begin(), n, out.begin() + start);
            start += n;
        }
        return spikesOf(out);
    };
    auto whole = [&](const Scenario& s) { return renderWith(s, [&] { return s.frames; }); };
    auto blocksOf = [&](const Scenario& s, int block) { return renderWith(s, [=] { return block; }); };

    const Scenario known{1.37, 120.0, 44100.0, 4, 44100, 0.0f, 0.0f, 0.0f};
    const auto expected = whole(known);
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_EQ(expected[5], (Spike{30429, 12 / 32.0f}));
    for (int block = 1; block <= 8192; ++block) ASSERT_EQ(blocksOf(known, block), expected) << "blocks of " << block;

    // Random starts, tempi, rates and units, with swing, flams and humanize; blocks of sizes drawn
    // from 1 to 8192, and a host whose block size changes from block to block.
    std::mt19937 rng(20261224);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto size = [&] { return 1 + static_cast<int>(uniform(0, 8192)); };
    const double rates[] = {44100.0, 48000.0, 96000.0};
    for (int scenario = 0; scenario < 24; ++scenario) {
        SCOPED_TRACE(scenario);
        Scenario s;
        // Half of them on round values, where boundaries fall on samples more often.
        const bool round = scenario % 2 == 0;
        s.start = round ? std::round(uniform(-4.0, 64.0) * 100.0) / 100.0 : uniform(-4.0, 64.0);
        s.tempo = round ? std::round(uniform(60.0, 200.0)) : uniform(40.0, 300.0);
        s.rate = rates[scenario % 3];
        s.unit = static_cast<int>(uniform(0, 9));
        // Three steps at least, and at most some 60000 samples more.
        const double samplesPerStep = s.rate * 60.0 / s.tempo / kSpikeUnits[s.unit].stepsPerBeat;
        s.frames = static_cast<int>(3.0 * samplesPerStep + uniform(0, 60000));
        s.swing = static_cast<float>(uniform(0, 1));
        s.flamAmount = static_cast<float>(uniform(0, 1));
        s.humanize = scenario % 4 < 2 ? 0.0f : static_cast<float>(uniform(0, 1));
        const auto reference = whole(s);
        ASSERT_FALSE(reference.empty());
        for (int k = 0; k < 6; ++k) {
            const int block = size();
            ASSERT_EQ(blocksOf(s, block), reference) << "blocks of " << block;
        }
        ASSERT_EQ(renderWith(s, size), reference) << "blocks of changing sizes";
    }
}
