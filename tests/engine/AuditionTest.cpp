// A click on the waveform view, which no host can send: the editor's audition level, set here on
// the plug-in object itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/support/DrumletSamples.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

intptr VST_CALL quietHost(AEffect*, int32 opcode, int32, intptr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;  // 0 also answers "connected"
}

std::string writeSample(const std::string& name, const std::vector<float>& values) {
    static const auto folder = std::filesystem::temp_directory_path() /
                               ("drumlet2-audition-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".wav")).string();
    EXPECT_TRUE(drumlet::writeSampleFile(path, {values}));
    return path;
}

}  // namespace

TEST(Audition, AClickPlaysTheSelectedSlotAtUnityWhateverTheMode) {
    std::vector<float> impulse(100, 0.0f), ramp(100);
    impulse[0] = 1.0f;
    for (int j = 0; j < 100; ++j) ramp[j] = static_cast<float>(j + 1) / 128.0f;

    TriggerEffect effect(quietHost);
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(512);
    ASSERT_TRUE(effect.loadSample(writeSample("impulse", impulse).c_str(), 0));
    ASSERT_TRUE(effect.loadSample(writeSample("ramp", ramp).c_str(), 1));
    // Velocity would change level and pitch by an octave; the audition ignores both.
    for (auto [index, value] : {std::pair{kLevelMod, 1.0f}, {kPitchMod, 1.0f}, {kFilterMod, 0.0f}, {kDryLevel, 0.0f},
                                {kWetLevel, 0.5f}, {kSampleSelect, 0.125f}})
        effect.setParameter(index, value);

    for (float mode : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
        SCOPED_TRACE(mode);
        effect.setParameter(kMultiMode, mode);
        effect.resume();
        std::vector<float> silence(16, 0.0f), left(16), right(16);
        float* in[2] = {silence.data(), silence.data()};
        float* out[2] = {left.data(), right.data()};
        effect.auditionLevel = 1.0f;
        effect.processReplacing(in, out, 16);
        effect.auditionLevel = 0.0f;
        std::vector<float> after(4096, 0.0f);  // past the hold time, so that the next click is a new hit
        float* tail[2] = {after.data(), after.data()};
        effect.processReplacing(tail, tail, 4096);
        for (int j = 0; j < 16; ++j) {
            ASSERT_EQ(left[j], ramp[j]) << j;
            ASSERT_EQ(right[j], ramp[j]) << j;
        }
    }
}
