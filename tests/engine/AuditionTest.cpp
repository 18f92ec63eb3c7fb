// What only the editor sees or sends, on the plug-in object itself: a click on the waveform view
// (the audition level) and the two meters.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/support/DrumletSamples.h"
#include "tests/support/CoreVst.h"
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

    CoreVst<TriggerEffect> vst(quietHost, std::make_unique<TriggerEffect>());
    TriggerEffect& effect = vst.core();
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
        vst.resume();
        std::vector<float> silence(16, 0.0f), left(16), right(16);
        float* in[2] = {silence.data(), silence.data()};
        float* out[2] = {left.data(), right.data()};
        effect.auditionLevel = 1.0f;
        vst.processReplacing(in, out, 16);
        effect.auditionLevel = 0.0f;
        std::vector<float> after(4096, 0.0f);  // past the hold time, so that the next click is a new hit
        float* tail[2] = {after.data(), after.data()};
        vst.processReplacing(tail, tail, 4096);
        for (int j = 0; j < 16; ++j) {
            ASSERT_EQ(left[j], ramp[j]) << j;
            ASSERT_EQ(right[j], ramp[j]) << j;
        }
    }
}

TEST(Meters, HoldTheHighestDetectorAndVelocitySinceTheEditorLastLooked) {
    std::vector<float> impulse(100, 0.0f);
    impulse[0] = 1.0f;
    CoreVst<TriggerEffect> vst(quietHost, std::make_unique<TriggerEffect>());
    TriggerEffect& effect = vst.core();
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(512);
    ASSERT_TRUE(effect.loadSample(writeSample("meter-impulse", impulse).c_str(), 0));
    vst.resume();
    auto run = [&](std::vector<float> input) {
        std::vector<float> left(input.size()), right(input.size());
        float* in[2] = {input.data(), input.data()};
        float* out[2] = {left.data(), right.data()};
        vst.processReplacing(in, out, static_cast<int32>(input.size()));
    };
    std::vector<float> block(512, 0.0f);
    block[100] = 0.3f;
    block[200] = 0.6f;  // the same hit, rising
    block[300] = 0.4f;
    run(block);
    EXPECT_EQ(effect.detectorLevel.load(), 0.6f);
    EXPECT_FLOAT_EQ(effect.hitLevel.load(), (0.6f - 0.15f) / (1.000001f - 0.15f));

    // The editor read them: -0.1, nothing new. A quiet block shows as 0, not as what came before.
    effect.detectorLevel = -0.1f;
    effect.hitLevel = -0.1f;
    run(std::vector<float>(512, 0.0f));
    EXPECT_EQ(effect.detectorLevel.load(), 0.0f);
    EXPECT_EQ(effect.hitLevel.load(), 0.0f);

    // A bend shows the bent velocity, even below what the meter held; first the hit above ends.
    run(std::vector<float>(4096, 0.0f));
    effect.hitLevel = 0.9f;
    VstMidiEvent note{}, bend{};
    note.type = bend.type = kVstMidiType;
    note.byteSize = bend.byteSize = sizeof(VstMidiEvent);
    note.midiData[0] = static_cast<char>(0x90), note.midiData[1] = 36, note.midiData[2] = 64;
    bend.midiData[0] = static_cast<char>(0xE0), bend.midiData[1] = 0, bend.midiData[2] = 32;  // 4096: -3596/7692
    bend.deltaFrames = 10;
    VstEvents events{};  // room for two
    events.numEvents = 2;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    events.events[1] = reinterpret_cast<VstEvent*>(&bend);
    vst.processEvents(&events);
    run(std::vector<float>(512, 0.0f));
    EXPECT_FLOAT_EQ(effect.hitLevel.load(), 64.0f / 127.0f - 3596.0f / 7692.0f);
}
