// The playing step that the editor highlights, on the plug-in object itself.
#include <gtest/gtest.h>

#include <vector>

#include "spike/SpikeEffect.h"
#include "tests/support/CoreVst.h"

namespace {

// The host callback receives no fixture pointer, so the transport lives in a global that SetUp
// clears before each test.
VstTimeInfo hostTime{};

// Only tempo and ppqPos are ever filled in and no transport flag is set, so the plug-in can tell
// playing from stopped only by whether ppqPos changes between blocks.
intptr VST_CALL fakeHost(AEffect*, int32 opcode, int32, intptr, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (opcode == audioMasterGetTime) return reinterpret_cast<intptr>(&hostTime);
    return 0;  // also "connected" for the pin query
}

class CurrentStep : public ::testing::Test {
protected:
    void SetUp() override {
        hostTime = {};
        hostTime.tempo = 120.0;
        effect.setSampleRate(44100.0f);
        vst.resume();
    }
    // One block at the host's position, which then moves on when playing.
    void block(bool playing = true) {
        float* outputs[2] = {left.data(), right.data()};
        vst.processReplacing(nullptr, outputs, 512);
        if (playing) hostTime.ppqPos += 512 * 2.0 / 44100.0;
    }

    // Must stay declared before effect, which is bound to the object inside it.
    CoreVst<SpikeEffect> vst{fakeHost, std::make_unique<SpikeEffect>()};
    SpikeEffect& effect = vst.core();
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);
};

TEST_F(CurrentStep, FollowsTheStepsAndIsMinusOneWhileStopped) {
    EXPECT_EQ(effect.getCurrentStep(), -1);
    effect.setParameter(kLoopLen, 3.0f / 31.0f);     // 4 steps
    effect.setParameter(kStepOffset, 3.0f / 31.0f);  // played from step 3
    // Keeps one entry per change of step, because a step lasts for many blocks.
    std::vector<int> seen;
    for (int i = 0; i < 60; ++i) {
        block();
        if (seen.empty() || seen.back() != effect.getCurrentStep()) seen.push_back(effect.getCurrentStep());
    }
    // 60 blocks of 512 samples at 120 BPM cover about 1.39 quarter notes, or 5.6 steps of a
    // quarter beat each. Steps 0 to 5, shifted by 3 and wrapped at 4, give this list.
    EXPECT_EQ(seen, (std::vector<int>{3, 0, 1, 2, 3, 0}));

    block(false);  // still moved by a block: rendered
    EXPECT_NE(effect.getCurrentStep(), -1);
    // The previous block left ppqPos alone, so this one sees the same position twice and counts as
    // stopped.
    block(false);
    EXPECT_EQ(effect.getCurrentStep(), -1);
}

TEST_F(CurrentStep, StaysWithinThePatternForAnyPositionAndSetting) {
    // Besides ordinary values these include settings below 0, above 1 and NaN, and the positions
    // include negative and very large ones.
    const float settings[] = {0.0f, 0.3f, 1.0f, -4.0f, 9.0f, std::numeric_limits<float>::quiet_NaN()};
    const double positions[] = {-1000.0, -3.3, -0.01, 0.0, 7.77, 1.0e6};
    for (float loopLen : settings)
        for (float offset : settings)
            for (double position : positions) {
                effect.setParameter(kLoopLen, loopLen);
                effect.setParameter(kStepOffset, offset);
                effect.setParameter(kUnit, offset);
                effect.setParameter(kPattern, loopLen);
                hostTime.ppqPos = position;
                for (int i = 0; i < 3; ++i) {
                    block();
                    const int step = effect.getCurrentStep();
                    ASSERT_GE(step, -1) << loopLen << " " << offset << " " << position;
                    // The limit is read back from the plug-in, since the raw loopLen may be out of
                    // range or NaN.
                    ASSERT_LT(step, static_cast<int>(effect.getParameterReal(kLoopLen)));
                }
            }
}

}  // namespace
