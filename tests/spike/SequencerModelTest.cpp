// The sequencer, which skips from one step boundary to the next, against a plain sample-by-sample
// walk of the same rules, over random settings and a host that changes block sizes, tempo,
// relocates, stops, sometimes gives no time at all and sometimes rounds its positions to ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "spike/SpikeParams.h"
#include "spike/SpikeRandom.h"
#include "tests/spike/PrickelRig.h"

using namespace spiketest;

namespace {

struct Settings {
    float levels[32], flams[32];
    int loopLength, offset, unit;
    float swing, flamAmount, humanize;
};

// The rules one sample at a time, with steps counted by floor (the pattern runs on before position 0).
// A block within a tick and a sample (at least 2 samples) of where the last rendered block ended, at
// the same tempo and unit, carries on that block's step count; its samples short of it begin nothing.
// A block within a thousandth of a sample of it, at the same tempo, moves (however short the block
// before) and continues the run of such blocks: its positions count on from the run's first sample.
class SampleWalk {
public:
    explicit SampleWalk(const Settings& settings) : set(settings) {}
    void setUnit(int unit) { set.unit = unit; }

    void block(bool haveTime, double ppq, double tempo, double rate, int frames, float* out) {
        if (haveTime)
            blockPosition = ppq;
        else
            tempo = 0.0;
        const double swingFactor = set.swing * 0.75;
        const double b = tempo / 60.0;
        const double beatsPerSample = b / rate;
        for (int i = 0; i < frames; ++i) out[i] = 0.0f;
        const bool exact =
            beatsPerSample == endedBeatsPerSample && std::fabs(blockPosition - endedPosition) <= 1e-3 * beatsPerSample;
        if (!exact && std::fabs(lastRendered - blockPosition) < 0.5 * b * frames / rate) return;
        lastRendered = blockPosition;
        if (!exact) {
            runPosition = blockPosition;
            runFrames = 0.0;
        }
        auto positionOf = [&](int i) { return runPosition + (runFrames + i) * beatsPerSample; };
        const double stepsPerBeat = kSpikeUnits[set.unit].stepsPerBeat;
        const double samplesPerStep = (rate / b) / stepsPerBeat;
        const bool steps = tempo > 0.0;
        bool holding = false;
        if (steps) {
            stepCounter = static_cast<int>(std::floor(positionOf(-1) * stepsPerBeat));
            const double tolerance = std::max(2.0 * beatsPerSample, 1.0 / 1920.0 + beatsPerSample);
            if (beatsPerSample == endedBeatsPerSample && stepsPerBeat == endedStepsPerBeat &&
                std::fabs(blockPosition - endedPosition) <= tolerance) {
                stepCounter = endedStepCount;
                holding = true;
            }
        }
        for (int i = 0; i < frames; ++i) {
            if (steps) {
                const int s = static_cast<int>(std::floor(positionOf(i) * stepsPerBeat));
                holding = holding && s < stepCounter;
                if (!holding && s != stepCounter) {
                    stepCounter = s;
                    int step = (s + set.offset) % set.loopLength;
                    if (step < 0) step += set.loopLength;
                    level = set.levels[step];
                    countdown = s % 2 != 0 ? static_cast<int>(0.5 * samplesPerStep * swingFactor) + 1 : 1;
                    flamDelay = set.flams[step] >= 0.5f ? static_cast<int>(0.5 * samplesPerStep * set.flamAmount) : 0;
                    if (set.humanize != 0.0f) {
                        const double r = random.next() / static_cast<double>(SpikeRandom::kMax);
                        countdown += static_cast<int>(set.humanize * (samplesPerStep / 3.0) * r);
                    }
                }
            }
            if (countdown == 0) continue;
            if (--countdown != 0) continue;
            out[i] = level;
            countdown = flamDelay;
            flamDelay = 0;
        }
        runFrames += frames;
        endedPosition = steps ? runPosition + runFrames * beatsPerSample : NAN;
        endedBeatsPerSample = beatsPerSample;
        endedStepsPerBeat = stepsPerBeat;
        endedStepCount = stepCounter;
    }

private:
    Settings set;
    double blockPosition = -1000.0, lastRendered = -1.0, runPosition = 0.0, runFrames = 0.0;
    int stepCounter = 0, countdown = 0, flamDelay = 0;
    double endedPosition = NAN, endedBeatsPerSample = 0.0, endedStepsPerBeat = 0.0;
    int endedStepCount = 0;
    float level = 0.0f;
    SpikeRandom random;
};

TEST(SpikeSequencerModel, SkippingToBoundariesWritesWhatASampleWalkWrites) {
    std::mt19937 rng(20261222);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto chance = [&](double p) { return uniform(0.0, 1.0) < p; };
    std::size_t spikes = 0;
    for (int scenario = 0; scenario < 24; ++scenario) {
        SCOPED_TRACE(scenario);
        Settings set;
        for (int s = 0; s < 32; ++s) {
            set.levels[s] = chance(0.7) ? static_cast<float>(std::floor(uniform(1, 9))) / 8.0f : 0.0f;
            set.flams[s] = chance(0.3) ? 1.0f : 0.0f;
        }
        set.loopLength = 1 + static_cast<int>(uniform(0, 32));
        set.offset = static_cast<int>(uniform(0, 32));
        set.unit = static_cast<int>(uniform(0, 9));
        set.swing = chance(0.5) ? static_cast<float>(uniform(0, 1)) : 0.0f;
        set.flamAmount = static_cast<float>(uniform(0, 1));
        set.humanize = chance(0.5) ? static_cast<float>(uniform(0, 1)) : 0.0f;

        auto plugin = loadPrickel();
        ASSERT_TRUE(plugin);
        for (int s = 0; s < 32; ++s) {
            plugin->setParam(s, set.levels[s]);
            plugin->setParam(32 + s, set.flams[s]);
        }
        plugin->setParam(kLoopLen, stepsValue(set.loopLength - 1));
        plugin->setParam(kStepOffset, stepsValue(set.offset));
        plugin->setParam(kUnit, set.unit / 8.0f);
        plugin->setParam(kSwingAmount, set.swing);
        plugin->setParam(kFlamAmount, set.flamAmount);
        plugin->setParam(kHumanize, set.humanize);
        plugin->transport.locate(uniform(-2.0, 8.0), 44100.0);
        SampleWalk walk(set);
        // Block positions exact, rounded to the nearest 1/1920 beat as Ardour does, or always rounded
        // down to it, which puts many blocks a little behind where the last one ended.
        const int rounding = scenario % 3;

        std::vector<float> in(1024), left(1024), right(1024), expected(1024);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        for (int b = 0; b < 400; ++b) {
            auto& t = plugin->transport;
            if (chance(0.03)) t.locate(uniform(-3.0, 60.0), 44100.0);
            if (chance(0.03)) t.playing = !t.playing;
            if (chance(0.02)) t.tempo = uniform(40.0, 300.0);
            t.provideTime = !chance(0.03);
            if (chance(0.02)) {
                const int unit = static_cast<int>(uniform(0, 9));
                plugin->setParam(kUnit, unit / 8.0f);
                walk.setUnit(unit);
            }
            const int frames = chance(0.5) ? 512 : 1 + static_cast<int>(uniform(0, 1024));
            const double exact = t.ppqPos;
            if (rounding == 1) t.ppqPos = std::round(exact * 1920.0) / 1920.0;
            if (rounding == 2) t.ppqPos = std::floor(exact * 1920.0) / 1920.0;
            walk.block(t.provideTime, t.ppqPos, t.tempo, 44100.0, frames, expected.data());
            plugin->processReplacing(inputs, outputs, frames);
            // The host's own count runs on from the exact position.
            if (rounding != 0 && t.playing) t.ppqPos = exact + frames * t.tempo / (60.0 * 44100.0);
            for (int i = 0; i < frames; ++i) {
                ASSERT_EQ(left[i], expected[i]) << "block " << b << " sample " << i;
                ASSERT_EQ(right[i], expected[i]);
                spikes += expected[i] != 0.0f;
            }
        }
    }
    EXPECT_GT(spikes, 100u) << "scenarios that play nothing show nothing";
}

}  // namespace
