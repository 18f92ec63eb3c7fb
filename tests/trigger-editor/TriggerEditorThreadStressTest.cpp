// The plug-in passes parameter changes to its editor from whatever thread made them: the host's,
// or the audio thread for MIDI controllers 70-73. Programs and chunks change on the host's thread,
// reloading the samples whose overviews the waveform view draws. Meanwhile the editor idles, draws,
// takes clicks and is opened and closed on its own thread. ThreadSanitizer reports a view touched
// from two threads; AddressSanitizer an overview drawn after its release or a view used after close.
#include <gtest/gtest.h>

#include <memory>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "controls/CTextButton.h"
#include "controls/CValueKnob.h"
#include "kit/CFrame.h"
#include "tests/support/SnareTrack.h"
#include "tests/support/TestWav.h"
#include "trigger/editor/CSlotSelector.h"
#include "trigger/editor/CTextDisplay.h"
#include "trigger/editor/TriggerEditor.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/engine/TriggerEffect.h"
#include "trigger/plugin/Drumlet2.h"
#include "tests/support/CoreVst.h"

namespace {

struct Plugin {
    Plugin() {
        vst.setSampleRate(44100.0f);
        vst.setBlockSize(256);
        vst.resume();
        editor = static_cast<TriggerEditor*>(effect.editor());
    }
    CoreVst<TriggerEffect> vst{nullptr, makeDrumlet2()};
    TriggerEffect& effect = vst.core();
    TriggerEditor* editor = nullptr;
};

void controller(VstMidiEvent& event, int number, int value) {
    event = VstMidiEvent{};
    event.type = kVstMidiType;
    event.byteSize = sizeof event;
    event.midiData[0] = static_cast<char>(0xB0);
    event.midiData[1] = static_cast<char>(number);
    event.midiData[2] = static_cast<char>(value);
}

TEST(TriggerEditorThreadStress, ControlsAreTouchedOnlyOnTheEditorsThread) {
    Plugin plugin;
    ASSERT_TRUE(plugin.editor->open(nullptr));
    CControl* dry = plugin.editor->getControl(kDryLevel);
    ASSERT_NE(dry, nullptr);
    const float shown = dry->getValue();

    // Automation and a MIDI controller on other threads: noted, not shown until the editor's idle.
    std::thread([&] { plugin.effect.setParameter(kDryLevel, 0.8f); }).join();
    EXPECT_EQ(dry->getValue(), shown);
    plugin.editor->idle();
    EXPECT_FLOAT_EQ(dry->getValue(), 0.8f);

    std::thread([&] {
        VstMidiEvent wet;
        controller(wet, 72, 127);
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&wet);
        plugin.vst.processEvents(&list);
    }).join();
    plugin.editor->idle();
    EXPECT_FLOAT_EQ(plugin.editor->getControl(kWetLevel)->getValue(), 1.0f);

    // A click's echo shows once: the next idle does not put it back over the control's newer value.
    dry->setValue(0.3f);
    plugin.editor->valueChanged(plugin.editor->getFrame()->getDrawContext(), dry);
    EXPECT_FLOAT_EQ(plugin.effect.getParameter(kDryLevel), 0.3f);
    dry->setValue(0.6f);
    plugin.editor->idle();
    EXPECT_FLOAT_EQ(dry->getValue(), 0.6f);

    // What changed while the window was closed shows when it opens again.
    plugin.editor->close();
    std::thread([&] { plugin.effect.setParameter(kDryLevel, 0.1f); }).join();
    ASSERT_TRUE(plugin.editor->open(nullptr));
    EXPECT_FLOAT_EQ(plugin.editor->getControl(kDryLevel)->getValue(), 0.1f);
    plugin.editor->close();
}

TEST(TriggerEditorThreadStress, ParametersProgramsAndChunksChangeWhileTheEditorDrawsOpensAndCloses) {
    ScratchFolder folder;
    Plugin plugin;
    TriggerEffect& effect = plugin.effect;
    CoreEffect& vst = plugin.vst;
    TriggerEditor* editor = plugin.editor;
    effect.setParameter(kWetLevel, 1.0f);
    // Mono and stereo files of different lengths, so that an overview read after its release or a
    // channel taken from the wrong sample would show.
    for (int k = 0; k < 3; ++k) {
        const std::string path = folder.file("hit" + std::to_string(k) + ".wav");
        ASSERT_TRUE(writeWav(path, 1 + k % 2, 2000 + 3000 * k, [k](int f, int c) {
            return (0.3 + 0.2 * k + 0.1 * c) * std::sin(f * 0.01 * (k + 1));
        }));
        effect.setParameter(kSampleSelect, k / 8.0f);
        ASSERT_TRUE(effect.loadSample(path.c_str(), -1));
    }
    void* data = nullptr;
    const int32 size = vst.getChunk(&data, true);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    ASSERT_TRUE(editor->open(nullptr));

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> inLeft(256), inRight(256), outLeft(256), outRight(256);
        float* inputs[2] = {inLeft.data(), inRight.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        VstMidiEvent event;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&event);
        for (long block = 0; !stop.load(); ++block) {
            for (int i = 0; i < 256; ++i) inLeft[i] = inRight[i] = (block % 2 == 0 && i == 31) ? 0.8f : 0.0f;
            // Controllers 70 (the slot), 71 (dry), 72 (wet) and 73 (both) in turn.
            controller(event, 70 + static_cast<int>(block % 4), static_cast<int>((block * 37) % 128));
            vst.processEvents(&list);
            vst.processReplacing(inputs, outputs, 256);
        }
    });
    std::thread host([&] {
        std::mt19937 random(11);
        for (long turn = 0; !stop.load(); ++turn) {
            switch (random() % 6) {
                case 0: vst.setChunk(const_cast<unsigned char*>(chunk.data()), static_cast<int32>(chunk.size()), true); break;
                case 1: effect.setProgram(0); break;
                default:
                    effect.setParameter(static_cast<int32>(random() % kTriggerParamCount),
                                        static_cast<float>(random()) / static_cast<float>(random.max()));
                    break;
            }
        }
    });

    // The editor's thread, as a host drives it: idles, the user's clicks, closing and opening.
    const int clicked[] = {kDryLevel, kLowCutFreq, kPeakGain, kHoldTime, kLevelMod};
    std::mt19937 random(5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int turns = 0;
    for (; turns < 20000 && std::chrono::steady_clock::now() < deadline; ++turns) {
        editor->idle();
        if (turns % 97 == 96) {
            editor->close();
            editor->idle();
            ASSERT_TRUE(editor->open(nullptr));
        } else if (turns % 5 == 0) {
            CControl* control = editor->getControl(clicked[random() % std::size(clicked)]);
            control->setValue(static_cast<float>(random() % 101) / 100.0f);
            editor->valueChanged(editor->getFrame()->getDrawContext(), control);
        }
    }
    stop = true;
    audio.join();
    host.join();
    EXPECT_GT(turns, 100);

    // Nothing noted was lost: one idle shows the plug-in's state as it ended.
    effect.setProgram(0);
    editor->idle();
    for (int tag : {kLowCutFreq, kPeakFreq, kTriggerLevel, kSampleLevel, kMultiMode, kCrossfade, kDryLevel, kWetLevel})
        EXPECT_FLOAT_EQ(editor->getControl(tag)->getValue(), effect.getParameter(tag)) << tag;
    EXPECT_EQ(editor->getSlotSelector()->cellCount, effect.getSampleCount() + 1);
    EXPECT_STREQ(editor->getPathDisplay()->text, "");
    editor->close();
}

// "learn" pressed again and again while the audio thread plays a drum track with "Match" on and the
// host loads chunks that bring a model, sets models and moves "Match" and "Lookahead": the strokes
// cross from the audio thread to the editor's, models from the editor's and the host's to the audio
// thread, and ThreadSanitizer sees every field they share.
TEST(TriggerEditorThreadStress, LearningWhileTheAudioPlaysAndTheHostSetsModels) {
    Plugin plugin;
    TriggerEffect& effect = plugin.effect;
    CoreEffect& vst = plugin.vst;
    TriggerEditor* editor = plugin.editor;
    const snare_track::Track track = snare_track::makeTrack(44100.0);
    StrokeLearner learner;
    learner.addTrack(track.audio.data(), std::ssize(track.audio), 44100.0f, track.onsets);
    StrokeModel model;
    ASSERT_TRUE(learner.learn(model));
    effect.setStrokeModel(model);
    effect.setParameter(kMatch, 0.5f);
    effect.setParameter(kLookahead, 1.0f);
    effect.setParameter(kTriggerLevel, 0.02f);
    void* data = nullptr;
    const int32 size = vst.getChunk(&data, true);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    ASSERT_TRUE(editor->open(nullptr));

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> in(256), outLeft(256), outRight(256);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        for (std::size_t at = 0; !stop.load(); at = (at + 256) % (track.audio.size() - 256)) {
            std::copy_n(track.audio.begin() + static_cast<std::ptrdiff_t>(at), 256, in.begin());
            vst.processReplacing(inputs, outputs, 256);
        }
    });
    std::thread host([&] {
        std::mt19937 random(3);
        for (long turn = 0; !stop.load(); ++turn) {
            switch (random() % 4) {
                case 0: vst.setChunk(const_cast<unsigned char*>(chunk.data()), static_cast<int32>(chunk.size()), true); break;
                case 1: effect.setStrokeModel(turn % 2 ? model : StrokeModel{}); break;
                case 2: effect.setParameter(kMatch, static_cast<float>(random() % 11) / 10.0f); break;
                default: effect.setParameter(kLookahead, static_cast<float>(random() % 3) / 2.0f); break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int turns = 0;
    for (; turns < 20000 && std::chrono::steady_clock::now() < deadline; ++turns) {
        editor->idle();
        if (turns % 211 == 210) {
            editor->close();
            ASSERT_TRUE(editor->open(nullptr));
        } else if (turns % 13 == 0) {
            CTextToggle* learn = editor->getLearnToggle();
            learn->setValue(learn->getValue() >= 0.5f ? 0.0f : 1.0f);
            editor->valueChanged(editor->getFrame()->getDrawContext(), learn);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    stop = true;
    audio.join();
    host.join();
    EXPECT_GT(turns, 100);
    const float left = effect.learningLeft();
    EXPECT_TRUE(left >= 0.0f && left <= TriggerEditor::kLearnSeconds) << left;
    editor->close();
    EXPECT_EQ(effect.learningLeft(), 0.0f);
}

}  // namespace
