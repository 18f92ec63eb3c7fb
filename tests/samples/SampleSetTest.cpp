// The nine slots of the plug-in object: appending, replacing, removing, failed loads, the pitch that
// a file's rate gives, and the selection; and the peak overview of a channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "tests/samples/AllocationHooks.h"
#include "tests/support/SampleBytes.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

ProgramRecord recordOf(TriggerEffect& effect) {
    void* data = nullptr;
    effect.saveState(&data, true);
    ProgramRecord record;
    std::memcpy(&record, data, sizeof record);
    return record;
}

float selectValue(int slot) { return static_cast<float>(slot) / 8.0f; }

class SampleSet : public ::testing::Test {
protected:
    void SetUp() override {
        effect = std::make_unique<TriggerEffect>();
        effect->setSampleRate(44100.0f);
        for (int k = 0; k < 4; ++k) {
            paths[k] = folder.file("tone" + std::to_string(k) + ".wav");
            writeFile(paths[k], toneWav(44100, 50 + 10 * k, 1 + k % 2));
        }
        writeFile(folder.file("text.wav"), Bytes{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    }

    // Appends through the selection, as the editor's load does.
    void append(int count) {
        for (int k = 0; k < count; ++k) {
            effect->setParameter(kSampleSelect, selectValue(effect->getSampleCount()));
            ASSERT_TRUE(effect->loadSample(paths[k].c_str(), -1));
        }
    }

    ScratchFolder folder;
    std::string paths[4];
    std::unique_ptr<TriggerEffect> effect;
};

TEST_F(SampleSet, AppendingCompressesTheSplits) {
    const std::vector<std::vector<float>> expected = {{}, {0.5f}, {2.0f / 3, 1.0f / 3}, {0.75f, 0.5f, 0.25f}};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        effect->setParameter(kSampleSelect, selectValue(n - 1));
        ASSERT_TRUE(effect->loadSample(paths[n - 1].c_str(), -1));
        EXPECT_EQ(effect->getSampleCount(), n);
        for (size_t i = 0; i < expected[n - 1].size(); ++i)
            EXPECT_NEAR(effect->getVelocitySplit(static_cast<int32>(i)), expected[n - 1][i], 1e-6f);
        EXPECT_EQ(std::string(effect->getSlotPath(n - 1)), paths[n - 1]);
        EXPECT_EQ(effect->getDisplayedOverview(0), effect->getSlot(n - 1).peakOverview[0]);
    }
    // Splits no sample reached yet start defined, and the program stores them.
    const ProgramRecord record = recordOf(*effect);
    for (int i = 3; i < kSplitCount; ++i) EXPECT_TRUE(record.velocitySplits[i] >= 0.0f && record.velocitySplits[i] <= 1.0f);
}

TEST_F(SampleSet, PitchFollowsTheFilesRate) {
    struct Case {
        std::uint32_t rate;
        float pitch;
    };
    for (const Case c : {Case{44100, 0.5f}, Case{22050, 0.0f}, Case{88200, 1.0f}, Case{192000, 1.0f}, Case{11025, 0.0f},
                         Case{48000, 0.5f * (static_cast<float>(std::log2(48000.0 / 44100.0)) + 1.0f)}}) {
        SCOPED_TRACE(c.rate);
        const std::string path = folder.file("rate.wav");
        writeFile(path, toneWav(c.rate));
        ASSERT_TRUE(effect->loadSample(path.c_str(), -1));
        EXPECT_NEAR(effect->getParameter(kSamplePitch), c.pitch, 1e-6f);
        EXPECT_NEAR(recordOf(*effect).sampleSettings[0].pitch, c.pitch, 1e-6f);
        // Played at the file's own speed: the rate ratio is the ratio of the rates, within an octave.
        EXPECT_NEAR(effect->getSlot(0).rateRatio, std::pow(2.0f, 2.0f * c.pitch - 1.0f), 1e-6f);
    }
}

TEST_F(SampleSet, ReplacingKeepsTheSetAndResetsLevelAndPanorama) {
    append(3);
    effect->setParameter(kSampleSelect, selectValue(1));
    effect->setParameter(kSampleLevel, 0.9f);
    effect->setParameter(kSamplePanorama, 0.1f);
    EXPECT_NEAR(effect->getSlot(1).gain, std::pow(10.0f, 12.0f / 20.0f), 1e-5f);
    const float splits[2] = {effect->getVelocitySplit(0), effect->getVelocitySplit(1)};

    ASSERT_TRUE(effect->loadSample(paths[3].c_str(), -1));
    EXPECT_EQ(effect->getSampleCount(), 3);
    EXPECT_EQ(effect->getVelocitySplit(0), splits[0]);
    EXPECT_EQ(effect->getVelocitySplit(1), splits[1]);
    EXPECT_EQ(std::string(effect->getSlotPath(1)), paths[3]);
    EXPECT_EQ(effect->getSlot(1).frameCount, 80);
    const ProgramRecord record = recordOf(*effect);
    EXPECT_EQ(record.sampleSettings[1].level, 0.5f);
    EXPECT_EQ(record.sampleSettings[1].panorama, 0.5f);
    EXPECT_EQ(effect->getParameter(kSampleLevel), 0.5f);
    EXPECT_EQ(effect->getSlot(1).gain, 1.0f);
    EXPECT_EQ(effect->getSlot(1).leftToLeft, 1.0f);
}

TEST_F(SampleSet, RemovingShiftsTheLaterSamplesDown) {
    append(3);
    // Slot 2 gets settings of its own, which must travel with it.
    effect->setParameter(kSampleSelect, selectValue(2));
    effect->setParameter(kSampleLevel, 0.8f);
    effect->setParameter(kSamplePanorama, 0.25f);
    const float* movedOverview = effect->getSlot(2).peakOverview[0];
    const float* movedData = effect->getSlot(2).channelData[0];
    const float splits[2] = {effect->getVelocitySplit(0), effect->getVelocitySplit(1)};

    effect->setParameter(kSampleSelect, selectValue(1));
    effect->removeSelectedSample();
    EXPECT_EQ(effect->getSampleCount(), 2);
    EXPECT_EQ(effect->getSlot(1).channelData[0], movedData);
    EXPECT_EQ(effect->getSlot(1).peakOverview[0], movedOverview);
    EXPECT_EQ(std::string(effect->getSlotPath(1)), paths[2]);
    EXPECT_EQ(effect->getSlot(2).channelData[0], nullptr);
    EXPECT_EQ(std::string(effect->getSlotPath(2)), "");
    const ProgramRecord record = recordOf(*effect);
    EXPECT_EQ(record.sampleSettings[1].level, 0.8f);
    EXPECT_EQ(record.sampleSettings[1].panorama, 0.25f);
    EXPECT_EQ(record.sampleSettings[2].level, 0.5f);
    EXPECT_EQ(record.sampleSettings[2].panorama, 0.5f);
    EXPECT_EQ(effect->getVelocitySplit(0), splits[0]);
    EXPECT_EQ(effect->getVelocitySplit(1), splits[1]);
    // The view shows the sample now in the selected slot, with its settings applied.
    EXPECT_EQ(effect->getDisplayedOverview(0), movedOverview);
    EXPECT_EQ(effect->getParameter(kSampleLevel), 0.8f);
    EXPECT_NEAR(effect->getSlot(1).gain, std::pow(10.0f, 9.0f / 20.0f), 1e-5f);

    // The first empty slot selected: nothing changes.
    effect->setParameter(kSampleSelect, selectValue(2));
    effect->removeSelectedSample();
    EXPECT_EQ(effect->getSampleCount(), 2);
    EXPECT_EQ(effect->getSlot(1).channelData[0], movedData);

    // Removing the last one, then from an empty set.
    effect->setParameter(kSampleSelect, selectValue(0));
    effect->removeSelectedSample();
    effect->removeSelectedSample();
    EXPECT_EQ(effect->getSampleCount(), 0);
    effect->removeSelectedSample();
    EXPECT_EQ(effect->getSampleCount(), 0);
    EXPECT_EQ(effect->getDisplayedOverview(0), nullptr);
}

TEST_F(SampleSet, FailedLoads) {
    // Into the selected empty slot: nothing is added and nothing shown.
    EXPECT_FALSE(effect->loadSample(folder.file("text.wav").c_str(), -1));
    EXPECT_FALSE(effect->loadSample(folder.file("missing.wav").c_str(), -1));
    EXPECT_EQ(effect->getSampleCount(), 0);
    EXPECT_EQ(effect->getDisplayedOverview(0), nullptr);
    EXPECT_EQ(std::string(effect->getSlotPath(0)), "");

    // Over a loaded sample inside the set: the slot stays in place, empty, and keeps the path so
    // that the set keeps its order when the project is saved.
    append(3);
    const float split = effect->getVelocitySplit(1);
    effect->setParameter(kSampleSelect, selectValue(1));
    EXPECT_FALSE(effect->loadSample(folder.file("text.wav").c_str(), -1));
    EXPECT_EQ(effect->getSampleCount(), 3);
    EXPECT_EQ(effect->getSlot(1).channelData[0], nullptr);
    EXPECT_EQ(effect->getDisplayedOverview(0), nullptr);
    EXPECT_EQ(std::string(effect->getSlotPath(1)), folder.file("text.wav"));
    EXPECT_EQ(std::string(effect->getSlotPath(2)), paths[2]);
    EXPECT_EQ(effect->getVelocitySplit(1), split);

    // Indices beyond the set and paths that could not be stored are refused before anything changes.
    EXPECT_FALSE(effect->loadSample(paths[0].c_str(), 5));
    EXPECT_FALSE(effect->loadSample(paths[0].c_str(), 9));
    EXPECT_FALSE(effect->loadSample(std::string(300, 'a').c_str(), -1));
    EXPECT_FALSE(effect->loadSample("", -1));
    EXPECT_EQ(effect->getSampleCount(), 3);
}

TEST_F(SampleSet, AnOverviewThatCannotBeAllocatedLeavesTheSampleWithout) {
    failingAllocationSize = kOverviewFloats * sizeof(float);
    allocationsBeforeFailure = 0;
    const bool loaded = effect->loadSample(paths[1].c_str(), -1);  // stereo: both overviews fail
    failingAllocationSize = 0;
    ASSERT_TRUE(loaded);
    EXPECT_EQ(effect->getSampleCount(), 1);
    EXPECT_EQ(effect->getSlot(0).frameCount, 60);
    EXPECT_NE(effect->getSlot(0).channelData[1], nullptr);
    EXPECT_EQ(effect->getSlot(0).peakOverview[0], nullptr);
    EXPECT_EQ(effect->getSlot(0).peakOverview[1], nullptr);
    EXPECT_EQ(effect->getDisplayedOverview(0), nullptr);
}

TEST_F(SampleSet, SelectionAppliesTheSlotsSettingsOnce) {
    append(2);
    effect->setParameter(kSampleSelect, selectValue(0));
    effect->setParameter(kSampleLevel, 0.7f);
    effect->setParameter(kSampleSelect, selectValue(1));
    EXPECT_EQ(effect->getParameter(kSampleLevel), 0.5f);
    EXPECT_EQ(effect->getDisplayedOverview(0), effect->getSlot(1).peakOverview[0]);
    EXPECT_EQ(effect->getDisplayedOverview(1), effect->getSlot(1).peakOverview[1]);
    EXPECT_NE(effect->getDisplayedOverview(1), nullptr);  // slot 1 is stereo
    effect->setParameter(kSampleSelect, selectValue(0));
    EXPECT_EQ(effect->getParameter(kSampleLevel), 0.7f);
    EXPECT_NEAR(effect->getDisplayedGain(), std::pow(10.0f, 6.0f / 20.0f), 1e-5f);
    EXPECT_EQ(effect->getDisplayedOverview(1), nullptr);  // slot 0 is mono
    // Beyond the set the selection stops at the first empty slot.
    effect->setParameter(kSampleSelect, 1.0f);
    EXPECT_EQ(effect->getParameterReal(kSampleSelect), 2.0f);
    EXPECT_EQ(effect->getDisplayedOverview(0), nullptr);
}

// The overview as an accumulator stepping element by element, the plain form of what the builder
// computes in runs.
std::vector<float> plainOverview(const float* values, int32 n) {
    std::vector<float> overview(kOverviewFloats, 0.0f);
    if (n < 2) return overview;
    const float step = static_cast<float>(2 * kOverviewWidth + 2) / static_cast<float>(n - 1);
    double acc = 0.0;
    float hi = 0.0f, lo = 0.0f;
    size_t at = 0;
    for (int32 i = 0; i <= n - 2; ++i) {
        hi = std::max(hi, values[i]);
        lo = std::min(lo, values[i]);
        acc += step;
        if (acc < 1.0) continue;
        while (acc >= 1.0) {
            if (at + 1 < overview.size()) {
                overview[at] = std::sqrt(std::fabs(hi));
                overview[at + 1] = std::sqrt(std::fabs(lo));
                at += 2;
            }
            acc -= 1.0;
        }
        hi = lo = 0.0f;
    }
    for (int k = 0; k < 4 * (kOverviewWidth + 1); k += 4) {
        if (overview[k] < overview[k + 2]) std::swap(overview[k], overview[k + 2]);
        if (overview[k + 1] < overview[k + 3]) std::swap(overview[k + 1], overview[k + 3]);
    }
    return overview;
}

TEST(PeakOverview, MatchesTheElementByElementAccumulator) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (int32 frames : {2, 3, 4, 7, 100, 236, 471, 472, 473, 474, 945, 946, 10007, 44100, 1234567}) {
        SCOPED_TRACE(frames);
        std::vector<float> channel(frames + 4, 0.0f);
        for (int32 i = 0; i < frames; ++i) channel[i + 1] = sample(random);
        float* overview = buildPeakOverview(channel.data(), frames, kOverviewWidth);
        ASSERT_NE(overview, nullptr);
        EXPECT_EQ(std::vector<float>(overview, overview + kOverviewFloats), plainOverview(channel.data(), frames));
        delete[] overview;
    }
}

TEST(PeakOverview, ColumnsCoverTheWholeSample) {
    // Alternating peaks: once a pair spans at least two frames, every column holds both, whatever the
    // length.
    for (int32 frames : {946, 1000, 44101, 500000}) {
        SCOPED_TRACE(frames);
        std::vector<float> channel(frames + 4, 0.0f);
        for (int32 i = 0; i < frames; ++i) channel[i + 1] = i % 2 ? -0.36f : 0.25f;
        float* overview = buildPeakOverview(channel.data(), frames, kOverviewWidth);
        ASSERT_NE(overview, nullptr);
        // The first column starts at the guard zero, so it may miss the first negative peak.
        for (int k = 4; k < 4 * (kOverviewWidth + 1); k += 4) {
            SCOPED_TRACE(k);
            EXPECT_GE(overview[k], overview[k + 2]);
            EXPECT_GE(overview[k + 1], overview[k + 3]);
            EXPECT_NEAR(overview[k], 0.5f, 1e-6f);
            EXPECT_NEAR(overview[k + 1], 0.6f, 1e-6f);
        }
        delete[] overview;
    }
    // Three frames: the guard zero fills the first half, frame 0 the second, the last two take no part.
    const float three[7] = {0.0f, 0.25f, -0.36f, 0.81f, 0.0f, 0.0f, 0.0f};
    float* overview = buildPeakOverview(three, 3, kOverviewWidth);
    ASSERT_NE(overview, nullptr);
    for (int k = 0; k < 4 * (kOverviewWidth + 1); ++k) {
        const bool secondHalf = k >= 2 * (kOverviewWidth + 1);
        EXPECT_EQ(overview[k], secondHalf && k % 2 == 0 ? 0.5f : 0.0f) << k;
    }
    delete[] overview;
}

TEST(PeakOverview, FewerThanTwoFramesIsSilence) {
    const float channel[5] = {0.0f, 0.9f, 0.0f, 0.0f, 0.0f};
    for (int32 frames : {0, 1}) {
        float* overview = buildPeakOverview(channel, frames, kOverviewWidth);
        ASSERT_NE(overview, nullptr);
        for (int k = 0; k < kOverviewFloats; ++k) EXPECT_EQ(overview[k], 0.0f);
        delete[] overview;
    }
}

}  // namespace
