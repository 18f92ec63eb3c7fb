// Drumlet2 in the test's own process with its editor open on a headless frame, and a host that
// records what the plug-in tells it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kit/CFrame.h"
#include "platform/EditorWindow.h"
#include "trigger/editor/TriggerEditor.h"
#include "trigger/engine/TriggerEffect.h"
#include "trigger/plugin/Drumlet2.h"
#include "tests/support/CoreVst.h"

struct HostCallRecord {
    int32 opcode;
    int32 index;
    float opt;
};

// One rig at a time: host() finds its rig through a single static pointer, so a second rig would
// take over the first one's calls.
class DrumletEditorRig {
public:
    DrumletEditorRig() {
        // Set before the plug-in is made, so that what it tells the host during construction is
        // recorded too.
        current() = this;
        vst = std::make_unique<CoreVst<TriggerEffect>>(&DrumletEditorRig::host, makeDrumlet2());
        effect = &vst->core();
        vst->setSampleRate(44100.0f);
        vst->setBlockSize(256);
        vst->resume();
        editor = static_cast<TriggerEditor*>(effect->editor());
        EXPECT_TRUE(editor->open(nullptr));
    }
    // The order matters: the editor closes while its effect still exists, and vst is reset by hand
    // because calls, declared after it, would otherwise be destroyed first while host() may still
    // append to it.
    ~DrumletEditorRig() {
        editor->close();
        effect = nullptr;
        vst.reset();
        current() = nullptr;
    }

    CDrawContext* context() { return editor->getFrame()->getDrawContext(); }
    platform::HeadlessWindow* window() { return static_cast<platform::HeadlessWindow*>(editor->getFrame()->getWindow()); }
    // In the order they were made: automations of (3, 0.5), (4, 0.2) and (3, 0.7) give {0.5, 0.7}
    // for index 3.
    std::vector<float> automated(int index) const {
        std::vector<float> values;
        for (const HostCallRecord& call : calls)
            if (call.opcode == audioMasterAutomate && call.index == index) values.push_back(call.opt);
        return values;
    }
    // Runs one block, so the plug-in sees which outputs the host connected.
    void processBlock() {
        std::vector<float> in1(256, 0.0f), in2(256, 0.0f), out1(256), out2(256);
        float* inputs[] = {in1.data(), in2.data()};
        float* outputs[] = {out1.data(), out2.data()};
        vst->processReplacing(inputs, outputs, 256);
    }

    std::unique_ptr<CoreVst<TriggerEffect>> vst;
    TriggerEffect* effect = nullptr;
    TriggerEditor* editor = nullptr;
    std::vector<HostCallRecord> calls;
    bool secondOutputConnected = true;

private:
    static DrumletEditorRig*& current() {
        static DrumletEditorRig* rig = nullptr;
        return rig;
    }
    // The version query is answered before the rig is needed and is not recorded; with a rig in
    // place, other opcodes are recorded even when the reply is a plain 0. In a pin query, value 1
    // with index 1 is the second output, the one a test can disconnect.
    static intptr VST_CALL host(AEffect*, int32 opcode, int32 index, intptr value, void*, float opt) {
        DrumletEditorRig* rig = current();
        if (opcode == audioMasterVersion) return 2400;
        if (!rig) return 0;
        rig->calls.push_back(HostCallRecord{opcode, index, opt});
        // 0 means connected.
        if (opcode == audioMasterPinConnected && value == 1 && index == 1) return rig->secondOutputConnected ? 0 : 1;
        return 0;
    }
};
