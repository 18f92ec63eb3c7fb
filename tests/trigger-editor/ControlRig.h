// A headless frame for one control: draws it, reads its pixels, and drives its mouse loop with a
// scripted mouse while recording what the control tells its listener and the host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/AEffGUIEditor.h"
#include "kit/CFrame.h"
#include "kit/CControl.h"
#include "platform/EditorWindow.h"

class RigEditor : public AEffGUIEditor {
public:
    RigEditor() : AEffGUIEditor(nullptr) {}
    void makeFrame(int width, int height) { frame = new CFrame(CRect(0, 0, width, height), nullptr, this); }
    void beginEdit(int32 index) override { edits.push_back("begin " + std::to_string(index)); }
    void endEdit(int32 index) override { edits.push_back("end " + std::to_string(index)); }
    void doIdleStuff() override {
        if (onIdle) onIdle();
        AEffGUIEditor::doIdleStuff();
    }

    std::vector<std::string> edits;
    std::function<void()> onIdle;
};

class Recorder : public CControlListener {
public:
    void valueChanged(CDrawContext*, CControl* control) override { values.push_back(control->getValue()); }
    std::vector<float> values;
};

class ControlRig {
public:
    explicit ControlRig(int width = 200, int height = 200) { editor.makeFrame(width, height); }

    CFrame* frame() { return editor.getFrame(); }
    template <typename View>
    View* add(View* view) {
        frame()->addView(view);
        return view;
    }
    void draw() { frame()->idle(); }
    CColor pixel(int x, int y) {
        const PixelSurface& s = frame()->getSurface();
        return CColor::fromPacked(s.pixels[static_cast<std::size_t>(y) * s.width + x]);
    }
    // Mouse states that follow the press, one per turn of the control's loop; the buttons come up after.
    void script(int buttons, int x, int y) { window()->script(buttons, x, y); }
    void press(int x, int y) { window()->press(x, y, 0); }
    platform::HeadlessWindow* window() { return static_cast<platform::HeadlessWindow*>(frame()->getWindow()); }

    RigEditor editor;
    Recorder recorder;
};

inline bool sameColor(const CColor& a, const CColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
