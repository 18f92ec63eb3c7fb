// Prickel's plug-in object with its editor open on a headless window: a host callback that records
// automation and edit brackets and plays a transport, a scripted mouse, and the editor's picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/CTextButton.h"
#include "kit/CFrame.h"
#include "platform/EditorWindow.h"
#include "spike/CFlamDot.h"
#include "spike/CLevelBar.h"
#include "spike/SpikeEditor.h"
#include "spike/Prickel.h"
#include "tests/support/CoreVst.h"

namespace spikeeditortest {

struct HostCall {
    int32 opcode;
    int32 index;
    float value;
};

struct HostState {
    std::vector<HostCall> calls;  // automation and edit brackets, in order
    VstTimeInfo time{};
};
inline HostState* host = nullptr;

inline intptr VST_CALL recordingHost(AEffect*, int32 opcode, int32 index, intptr, void* ptr, float opt) {
    if (opcode == audioMasterVersion) return kVstVersion;
    if (!host) return 0;
    switch (opcode) {
        case audioMasterAutomate:
        case audioMasterBeginEdit:
        case audioMasterEndEdit: host->calls.push_back({opcode, index, opt}); return 0;
        case audioMasterGetTime: return reinterpret_cast<intptr>(&host->time);
        case audioMasterCanDo:
            return ptr && std::string(static_cast<const char*>(ptr)) == platform::kHeadlessParentCanDo ? 1 : 0;
        default: return 0;  // also "connected" for the pin query
    }
}

class PrickelEditorRig : public ::testing::Test {
protected:
    static constexpr int kWidth = 490, kHeight = 150;

    void SetUp() override {
        host = &state;
        state.time.tempo = 120.0;
        effect.setSampleRate(44100.0f);
        vst.resume();
        ASSERT_TRUE(openEditor());
    }
    void TearDown() override {
        editor()->close();
        host = nullptr;
    }

    bool openEditor() {
        std::fill(rgba.begin(), rgba.end(), 0);
        parent = platform::HeadlessParent{platform::kHeadlessParentMagic, kWidth, kHeight, rgba.data(), 0};
        return editor()->open(&parent);
    }
    SpikeEditor* editor() { return static_cast<SpikeEditor*>(effect.editor()); }
    platform::HeadlessWindow* window() {
        return editor()->getFrame() ? dynamic_cast<platform::HeadlessWindow*>(editor()->getFrame()->getWindow()) : nullptr;
    }
    void idle(int times = 1) {
        for (int i = 0; i < times; ++i) editor()->idle();
    }

    // A press at (x, y) with the buttons of the first scripted state; later states follow one per
    // turn of the control's mouse loop. Without a script the button is already up at the first poll.
    void press(int x, int y) {
        ASSERT_TRUE(window());
        window()->press(x, y, kLButton);
    }
    void script(int buttons, int x, int y) { ASSERT_TRUE(window()->script(buttons, x, y)); }

    // Centre of a control, in frame pixels.
    static CPoint centre(const CView* view) {
        const CRect& r = view->getViewSize();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    std::vector<HostCall> automations() const {
        std::vector<HostCall> result;
        for (const HostCall& c : state.calls)
            if (c.opcode == audioMasterAutomate) result.push_back(c);
        return result;
    }

    // One block at the host's position, which then moves on when playing.
    void block(bool playing = true) {
        float* outputs[2] = {left.data(), right.data()};
        vst.processReplacing(nullptr, outputs, 512);
        if (playing) state.time.ppqPos += 512 * 2.0 / 44100.0;
    }

    float patternLevel(int pattern, int step) {
        const float current = effect.getParameter(kPattern);
        effect.setParameter(kPattern, pattern / 15.0f);
        const float level = effect.getParameter(step);
        effect.setParameter(kPattern, current);
        return level;
    }

    HostState state;
    CoreVst<SpikeEffect> vst{recordingHost, makePrickel()};
    SpikeEffect& effect = vst.core();
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kWidth * kHeight * 4);
    platform::HeadlessParent parent{};
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);
};

}  // namespace spikeeditortest
