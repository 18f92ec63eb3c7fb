// The key gate on a small drum scene (tests/support/BleedScene.h): a snare-like drum in its
// microphone, a kick and a hi-hat in the key, and their bleed in the drum's microphone 20 times softer
// (-26 dB) and late by the distance. The gate learns the bleed from the first seconds, then judges
// strokes as a detector with a 5 ms look-ahead would hand them over. Its own binary: it replaces the
// allocation functions of the process to see that the audio thread's calls take no memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/support/BleedScene.h"
#include "trigger/engine/KeyGate.h"
#include "trigger/engine/TriggerEffect.h"
#include "core/Text.h"
#include "trigger/engine/KeyGateParam.h"
#include "tests/support/CountedAllocations.h"
#include "tests/support/DrumletSamples.h"
#include "tests/support/ScratchFolder.h"


namespace {

using namespace bleed;

// Feeds the scene to the gate in blocks, up to `until`.
void feed(KeyGate& gate, const Scene& scene, std::int64_t until, int32 block) {
    const auto end = std::min<std::int64_t>(until, static_cast<std::int64_t>(scene.drum.size()));
    while (gate.time() < end) {
        const auto n = static_cast<int32>(std::min<std::int64_t>(block, end - gate.time()));
        gate.process(scene.drum.data() + gate.time(), scene.key.data() + gate.time(), n);
    }
}

constexpr float kMarginDb = 6.0f;

struct Case {
    double rate;
    double delayMs;
};

class KeyGateScene : public ::testing::TestWithParam<Case> {};

TEST_P(KeyGateScene, PassesTheDrumsStrokesAndRefusesBleed) {
    const Case c = GetParam();
    Scene scene(c.rate, c.delayMs, 6.5);
    const std::vector<Probe> all = probes(scene);
    // The verdicts do not depend on how the host cuts the audio into blocks.
    float first[4] = {};
    for (int32 block : {64, 1, 1000}) {
        KeyGate gate;
        ASSERT_TRUE(gate.allocate(static_cast<float>(c.rate), block + scene.window()));
        for (size_t p = 0; p < all.size(); ++p) {
            const Probe& probe = all[p];
            feed(gate, scene, probe.onset + scene.window() + 64, block);
            const float excess = gate.excessDb(probe.onset, scene.window());
            if (block == 64) {
                first[p] = excess;
                EXPECT_EQ(gate.owns(probe.onset, scene.window(), kMarginDb), probe.own) << probe.what << ": " << excess << " dB";
                EXPECT_TRUE(gate.owns(probe.onset, scene.window(), 0.0f)) << "off lets " << probe.what << " through";
            } else {
                EXPECT_EQ(excess, first[p]) << probe.what << " in blocks of " << block;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndDelays, KeyGateScene,
                         ::testing::Values(Case{44100, 0.5}, Case{44100, 3.0}, Case{48000, 1.5}, Case{48000, 3.0},
                                           Case{96000, 0.5}, Case{96000, 3.0}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::to_string(static_cast<int>(info.param.rate)) + "Hz_" +
                                    std::to_string(static_cast<int>(info.param.delayMs * 1000)) + "us";
                         });

TEST(KeyGate, LearnsTheBleedGainFromTheKeysStrokes) {
    Scene scene(48000, 2.0, 4.3);
    scene.groove();
    // And strokes of the drum struck with the kick's and the hi-hat's, which are not bleed.
    for (double t : {0.6, 1.6, 2.6}) scene.strike(Drum::snare, t, 0.4f);
    for (double t : {0.975, 1.975, 2.975}) scene.strike(Drum::snare, t, 0.6f);
    KeyGate gate;
    ASSERT_TRUE(gate.allocate(48000, 256));
    feed(gate, scene, static_cast<std::int64_t>(scene.drum.size()), 256);
    float gains[KeyGate::kBands];
    gate.bleedGains().get(gains);
    // Every band the kick or the hi-hat sounds in; the learnt gain lies near the top of what the
    // strokes measured, so a little over the bleed rather than under.
    for (int32 b = 0; b < KeyGate::kBands; ++b) {
        const float db = 20.0f * std::log10(gains[b]);
        EXPECT_GT(db, -27.0f) << "band " << b;
        EXPECT_LT(db, -23.0f) << "band " << b;
    }
}

TEST(KeyGate, WhatItCannotJudgeCountsAsTheDrumsOwn) {
    Scene scene(44100, 1.0, 6.5);
    const std::vector<Probe> all = probes(scene);
    KeyGate gate;
    ASSERT_TRUE(gate.allocate(44100, 64 + scene.window()));
    const Probe& bleed = all[1];
    feed(gate, scene, bleed.onset - 100, 64);
    EXPECT_EQ(gate.excessDb(bleed.onset, scene.window()), KeyGate::kCeilingDb) << "not processed yet";
    feed(gate, scene, bleed.onset + scene.window() + 64, 64);
    EXPECT_FALSE(gate.owns(bleed.onset, scene.window(), kMarginDb));
    feed(gate, scene, bleed.onset + scene.window() + scene.at(0.3), 64);
    EXPECT_EQ(gate.excessDb(bleed.onset, scene.window()), KeyGate::kCeilingDb) << "older than the memory";
    KeyGate unallocated;
    unallocated.process(scene.drum.data(), scene.key.data(), 64);
    EXPECT_EQ(unallocated.excessDb(0, scene.window()), KeyGate::kCeilingDb);
}

TEST(KeyGate, InputThatIsNoNumberLeavesNoTrace) {
    Scene scene(48000, 1.5, 6.5);
    const std::vector<Probe> all = probes(scene);
    for (size_t i = static_cast<size_t>(scene.at(4.3)); i < static_cast<size_t>(scene.at(4.31)); ++i) {
        scene.drum[i] = i % 2 ? std::nanf("") : INFINITY;
        scene.key[i] = i % 3 ? -INFINITY : std::nanf("");
    }
    KeyGate gate;
    ASSERT_TRUE(gate.allocate(48000, 64 + scene.window()));
    for (const Probe& probe : all) {
        feed(gate, scene, probe.onset + scene.window() + 64, 64);
        const float excess = gate.excessDb(probe.onset, scene.window());
        EXPECT_TRUE(std::isfinite(excess)) << probe.what;
        EXPECT_EQ(gate.owns(probe.onset, scene.window(), kMarginDb), probe.own) << probe.what << ": " << excess << " dB";
    }
}

TEST(KeyGate, ProcessingAndVerdictsAllocateNothing) {
    if (!COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted in this build";
    Scene scene(96000, 3.0, 6.5);
    const std::vector<Probe> all = probes(scene);
    KeyGate gate;
    ASSERT_TRUE(gate.allocate(96000, 512 + scene.window()));
    std::vector<float> verdicts;
    verdicts.reserve(all.size());
    allocations = 0;
    counting = true;
    // Learning as it goes, through the groove and every probe.
    for (const Probe& probe : all) {
        feed(gate, scene, probe.onset + scene.window() + 64, 512);
        verdicts.push_back(gate.excessDb(probe.onset, scene.window()));
    }
    gate.reset();
    feed(gate, scene, scene.at(1.0), 512);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(verdicts.size(), all.size());
}

TEST(KeyGate, MarginParameterIsOffAtZeroAndInDecibels) {
    const core::ParamInfo& row = keyMarginRow();
    const core::ParamContext context;
    char text[core::kLongDisplayRoom + 1] = {};
    struct Row {
        float value;
        float db;
        const char* shown;
    };
    for (const Row& r : {Row{0.0f, 0.0f, "off"}, Row{0.5f, 4.5f, "4.5"}, Row{1.0f, 18.0f, "18.0"}}) {
        EXPECT_FLOAT_EQ(row.toReal(r.value, context), r.db);
        EXPECT_FLOAT_EQ(row.fromReal(r.db, context), r.value);
        row.display(r.value, context, text);
        EXPECT_STREQ(text, r.shown);
    }
    EXPECT_EQ(row.defaultValue, 0.0f);
    EXPECT_LT(row.toReal(1.0f, context), KeyGate::kCeilingDb) << "a stroke where the key is silent counts at every margin";
    EXPECT_EQ(keyMarginDb(std::nanf("")), 0.0f);
}

}  // namespace

namespace {

// The scene through the activated effect in blocks of 256, the drum on both main inputs and the key on
// both key inputs: the left output, and the onset of each hit note (its frame less the latency).
struct Played {
    std::vector<float> left;
    std::vector<std::int64_t> onsets;
};
Played playScene(TriggerEffect& effect, const Scene& scene) {
    Played played;
    played.left.resize(scene.drum.size());
    std::vector<float> in(256), key(256), right(256);
    core::Event sent[64];
    for (size_t start = 0; start < scene.drum.size(); start += 256) {
        const auto n = static_cast<int32>(std::min<size_t>(256, scene.drum.size() - start));
        std::copy_n(scene.drum.begin() + static_cast<std::ptrdiff_t>(start), n, in.begin());
        std::copy_n(scene.key.begin() + static_cast<std::ptrdiff_t>(start), n, key.begin());
        float* inputs[2] = {in.data(), in.data()};
        float* keys[2] = {key.data(), key.data()};
        float* outputs[2] = {played.left.data() + start, right.data()};
        core::EventList out{sent, 0, 64};
        core::ProcessBlock block;
        block.frames = n;
        block.main = {inputs, 2};
        block.key = {keys, 2};
        block.output = {outputs, 2};
        block.eventsOut = &out;
        effect.process(block);
        for (int32 k = 0; k < out.count; ++k)
            if (sent[k].bytes[0] == 0x90)
                played.onsets.push_back(static_cast<std::int64_t>(start) + sent[k].frame - effect.latency());
    }
    return played;
}

// The scene through the effect, with the key on its key input, a look-ahead of 10 ms, a level under
// the soft strokes and "Hit Note" on: the onset of each hit.
std::vector<std::int64_t> hitsThroughTheEffect(const Scene& scene, float margin) {
    TriggerEffect effect;
    effect.setSampleRate(static_cast<float>(scene.rate));
    effect.setBlockSize(256);
    effect.setParameter(kLookahead, 1.0f);
    effect.setParameter(kTriggerLevel, 0.002f);
    effect.setParameter(kHitNote, 37.0f / 128.0f);
    effect.setParameter(kKeyMargin, margin);
    effect.activate();
    return playScene(effect, scene).onsets;
}

bool hitAt(const std::vector<std::int64_t>& hits, std::int64_t onset, double rate) {
    for (std::int64_t hit : hits)
        if (std::llabs(hit - onset) <= static_cast<long long>(0.002 * rate)) return true;
    return false;
}

}  // namespace

// "Key Margin" in the effect: the soft strokes of the drum are hits, alone and struck with a loud
// kick, and the louder bleed of the kick and the hi-hat is none, which triggers with the margin off.
TEST(KeyMargin, TheEffectTakesTheDrumsStrokesAndNotTheBleedTheKeyShows) {
    Scene scene(44100.0, 1.5, 6.5);
    const std::vector<Probe> list = probes(scene);
    const std::vector<std::int64_t> off = hitsThroughTheEffect(scene, 0.0f);
    const std::vector<std::int64_t> on = hitsThroughTheEffect(scene, keyMarginValue(kMarginDb));
    for (const Probe& probe : list) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(hitAt(on, probe.onset, scene.rate), probe.own);
        if (!probe.own) {
            EXPECT_TRUE(hitAt(off, probe.onset, scene.rate));
        }
    }
}

namespace {

// The scene through the effect with a sample of constant 1 on every hit, no dry sound, "Level Mod"
// full, "Retrigger" 6 dB and "Key Margin" at `margin`: what it plays.
std::vector<float> playedThroughTheEffect(const Scene& scene, float margin, const std::string& sample) {
    const float retrigger = triggerParamTable()[kRetrigger].fromReal(6.0f, core::ParamContext{});
    TriggerEffect effect;
    effect.setSampleRate(static_cast<float>(scene.rate));
    effect.setBlockSize(256);
    EXPECT_TRUE(effect.loadSample(sample.c_str(), 0));
    for (auto [index, value] : {std::pair{kLookahead, 1.0f}, {kTriggerLevel, 0.002f}, {kKeyMargin, margin},
                                {kLevelMod, 1.0f}, {kDryLevel, 0.0f}, {kWetLevel, 0.5f}, {kRetrigger, retrigger}})
        effect.setParameter(index, value);
    effect.activate();
    return playScene(effect, scene).left;
}

}  // namespace

// A stroke the key refuses, rising within the drum's hit before it (where "Retrigger" marks it), is not
// that hit's rise: the hit plays on at the level of its own stroke, as where the bleed never came.
TEST(KeyMargin, BleedRefusedWithinAHitLeavesItsLevel) {
    const ScratchFolder folder;
    const std::string sample = folder.file("constant.wav");
    ASSERT_TRUE(drumlet::writeSampleFile(sample, {std::vector<float>(44100, 1.0f)}));
    Scene alone(44100.0, 1.5, 5.0), bled(44100.0, 1.5, 5.0);
    alone.groove();
    bled.groove();
    const std::int64_t onset = alone.strike(Drum::snare, 4.6, 0.03f);
    bled.strike(Drum::snare, 4.6, 0.03f);
    // Its bleed, 0.05 in the drum's microphone, arrives 31.5 ms after the soft stroke, past the window
    // and within the hit.
    const std::int64_t arrival = bled.strike(Drum::kick, 4.63, 1.0f);
    const float margin = keyMarginValue(kMarginDb);
    const std::vector<float> without = playedThroughTheEffect(alone, margin, sample);
    const std::vector<float> with = playedThroughTheEffect(bled, margin, sample);
    const std::int64_t latency = bled.at(0.010);
    ASSERT_GT(without[static_cast<size_t>(onset + latency + bled.at(0.005))], 0.0f) << "the soft stroke plays";
    for (std::int64_t t = arrival + latency; t < arrival + latency + bled.at(0.05); t += bled.at(0.005))
        EXPECT_EQ(with[static_cast<size_t>(t)], without[static_cast<size_t>(t)]) << "at " << t - onset << " after the onset";
}
