// Automation from two other threads while the plug-in file processes, as a host drives it: not one
// block may lose its voices and not one hit may go unplayed, at a host's rate of automation and as
// fast as the threads can go. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/SampleBytes.h"
#include "tests/support/DrumletSamples.h"
#include "tests/support/LoadPlugin.h"
#include "trigger/engine/ParamIndex.h"
#include "tests/support/CoreVst.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

constexpr int kBlock = 64;
constexpr int kBlocksPerHit = 16;
constexpr int kSoundFrames = 200;  // each hit sounds in its own block and the three after it
constexpr int kSoundingBlocks = (kSoundFrames + kBlock - 1) / kBlock;

struct Counts {
    long hits = 0;
    long lostHits = 0;
    long silentBlocks = 0;  // blocks that a hit should sound in and that were silent
};

// The processing thread's side: a hit at the first frame of every sixteenth block, for `seconds`.
Counts processWhileAutomated(plughost::PluginInstance& plugin, double seconds) {
    std::vector<float> in(kBlock), left(kBlock), right(kBlock);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    Counts counts;
    bool heard = false;  // the current hit has sounded
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (long block = 0; std::chrono::steady_clock::now() < deadline || block % kBlocksPerHit != 0; ++block) {
        const int phase = static_cast<int>(block % kBlocksPerHit);
        if (phase == 0) {
            if (block > 0 && !heard) ++counts.lostHits;
            ++counts.hits;
            heard = false;
        }
        std::fill(in.begin(), in.end(), 0.0f);
        if (phase == 0) in[0] = 0.9f;
        plugin.processReplacing(inputs, outputs, kBlock);
        bool sounding = false;
        for (int i = 0; i < kBlock; ++i) sounding = sounding || left[i] != 0.0f || right[i] != 0.0f;
        heard = heard || sounding;
        if (phase < kSoundingBlocks && !sounding) ++counts.silentBlocks;
    }
    if (!heard) ++counts.lostHits;
    return counts;
}

TEST(AutomationStress, NoBlockLosesItsVoicesAndNoHitIsLost) {
    ScratchFolder folder;
    const std::string path = folder.file("steady.wav");
    ASSERT_TRUE(drumlet::writeSampleFile(path, {std::vector<float>(kSoundFrames, 0.5f)}));
    auto plugin = loadPlugin(DRUMLET2_PATH, 44100.0f, kBlock);
    ASSERT_TRUE(plugin);
    // Each hit plays the sample once at full level, with nothing of the dry sound.
    plugin->setParam(kHoldTime, 0.0f);
    plugin->setParam(kPlayMode, 0.5f);  // plays on after the hit
    plugin->setParam(kLevelMod, 0.0f);
    plugin->setParam(kFilterMod, 0.0f);
    plugin->setParam(kPitchMod, 0.5f);
    plugin->setParam(kDryLevel, 0.0f);
    ASSERT_TRUE(drumlet::loadSamples(*plugin, {path}));

    struct Pace {
        const char* name;
        std::chrono::microseconds pause;
    };
    for (const Pace pace : {Pace{"1 kHz", std::chrono::microseconds(1000)}, Pace{"full speed", {}}}) {
        SCOPED_TRACE(pace.name);
        std::atomic<bool> stop{false};
        std::atomic<long> changes{0};
        // A knob drag on "Sample Level" and "Sample Panorama" on one thread, "Crossfade" and
        // "Trigger Smooth" from host automation on the other: all of them reach the slots or voices.
        auto automate = [&](int first, int second, unsigned seed) {
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> value(0.05f, 0.95f);
            while (!stop.load()) {
                plugin->setParam(first, value(random));
                plugin->setParam(second, value(random));
                changes.fetch_add(2);
                if (pace.pause.count() > 0) std::this_thread::sleep_for(pace.pause);
            }
        };
        std::thread knob(automate, kSampleLevel, kSamplePanorama, 1u);
        std::thread host(automate, kCrossfade, kTriggerSmooth, 2u);
        const Counts counts = processWhileAutomated(*plugin, 1.0);
        stop = true;
        knob.join();
        host.join();

        EXPECT_GT(counts.hits, 10);
        EXPECT_GT(changes.load(), 100);
        EXPECT_EQ(counts.lostHits, 0);
        EXPECT_EQ(counts.silentBlocks, 0);
    }
}

// Loading a sample keeps the voices out of the block that meets the swap, if any; a hit that the
// detector saw in that block still plays, once the new set is in place. The blocks come at a steady
// pace (a host's, sped up thirty times), the swaps as fast as they can, so that many blocks meet
// one; a hit has 128 blocks to be heard in. A block that comes late is not caught up with a burst,
// as a host does not either.
TEST(AutomationStress, HitsDuringSampleSwapsStillPlay) {
    ScratchFolder folder;
    const std::string steady = folder.file("steady.wav");
    ASSERT_TRUE(drumlet::writeSampleFile(steady, {std::vector<float>(kSoundFrames, 0.5f)}));
    const std::string other = folder.file("other.wav");
    ASSERT_TRUE(drumlet::writeSampleFile(other, {std::vector<float>(kSoundFrames, 0.25f)}));
    CoreVst<TriggerEffect> vst(nullptr, std::make_unique<TriggerEffect>());
    TriggerEffect& effect = vst.core();
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(kBlock);
    effect.setParameter(kHoldTime, 0.0f);
    effect.setParameter(kLevelMod, 0.0f);
    effect.setParameter(kFilterMod, 0.0f);
    effect.setParameter(kDryLevel, 0.0f);
    effect.setParameter(kMultiMode, 0.2f);  // "sequence": each hit plays the other slot
    ASSERT_TRUE(effect.loadSample(steady.c_str(), 0));
    ASSERT_TRUE(effect.loadSample(other.c_str(), 1));
    vst.resume();

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread loader([&] {
        // Slot 1 replaced over and over, as "next" in the editor does it.
        for (int k = 0; !stop.load(); ++k) {
            EXPECT_TRUE(effect.loadSample(k % 2 ? steady.c_str() : other.c_str(), 1));
            swaps.fetch_add(1);
        }
    });
    std::vector<float> in(kBlock), left(kBlock), right(kBlock);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    long hits = 0, lost = 0;
    bool heard = true;
    constexpr int kBlocksPerSwapHit = 128;
    const auto period = std::chrono::microseconds(50);
    auto due = std::chrono::steady_clock::now();
    const auto deadline = due + std::chrono::seconds(2);
    long silentHitBlocks = 0;  // hits whose own block met a swap
    for (long block = 0; due < deadline || block % kBlocksPerSwapHit != 0; ++block) {
        std::this_thread::sleep_until(due);
        due = std::max(due + period, std::chrono::steady_clock::now());
        const bool hit = block % kBlocksPerSwapHit == 0;
        if (hit) {
            lost += heard ? 0 : 1;
            ++hits;
            heard = false;
        }
        std::fill(in.begin(), in.end(), 0.0f);
        if (hit) in[0] = 0.9f;
        vst.processReplacing(inputs, outputs, kBlock);
        for (int i = 0; i < kBlock; ++i) heard = heard || left[i] != 0.0f;
        silentHitBlocks += hit && !heard ? 1 : 0;
    }
    lost += heard ? 0 : 1;
    stop = true;
    loader.join();

    EXPECT_GT(swaps.load(), 10);
    EXPECT_GT(hits, 10);
    EXPECT_EQ(lost, 0) << "of " << hits << " hits, " << silentHitBlocks << " of them in a block that met a swap";
}

}  // namespace
