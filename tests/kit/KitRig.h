// In-process pieces for driving the kit: a plug-in object whose texts the test sets, a host callback
// that records what reaches the host, an editor on a headless frame and a scripted mouse.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/CoreEffect.h"
#include "kit/Kit.h"
#include "platform/EditorWindow.h"

namespace kittest {

struct HostLog {
    std::vector<std::pair<int32, int32>> calls;  // opcode, index of automation and edit brackets, and the host's idle
    bool answersLoopIdle = false;                // says yes to kLoopIdleCanDo
    int count(int32 opcode) const {
        int n = 0;
        for (const auto& c : calls) n += c.first == opcode;
        return n;
    }
};
inline HostLog* currentLog = nullptr;

inline intptr recordingHost(AEffect*, int32 opcode, int32 index, intptr, void* ptr, float) {
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterCanDo)
        return currentLog && currentLog->answersLoopIdle && ptr && std::strcmp(static_cast<const char*>(ptr), kLoopIdleCanDo) == 0;
    if (currentLog && (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
                       opcode == audioMasterIdle))
        currentLog->calls.push_back({opcode, index});
    return 0;
}

// A plug-in whose display and label texts are whatever the test puts in them.
class TextEffect : public core::PluginCore {
public:
    std::string display = "0.50";
    std::string label = "dB";
    const core::PluginFacts& facts() const override {
        static const core::PluginFacts facts{"Text", "Morvane", 1, 1, "", false, 2, 2, 0, false, false, false};
        return facts;
    }
    const core::ParamTable& parameterTable() const override {
        static const core::ParamInfo row{"p", "p", core::Unit::none, 0.0f, 0, true, true, plain, plain, noText, noText, nullptr, 0};
        static const core::ParamInfo rows[8] = {row, row, row, row, row, row, row, row};
        static const core::ParamTable table{rows, 8};
        return table;
    }
    core::ParamContext parameterContext() const override { return {}; }
    void setParameter(int32, float) override {}
    float getParameter(int32) override { return 0.0f; }
    float getParameterReal(int32) override { return 0.0f; }
    float getParameterDefault(int32) override { return 0.0f; }
    void setSampleRate(float) override {}
    void setBlockSize(int32) override {}
    void activate() override {}
    void deactivate() override {}
    void process(const core::ProcessBlock&) override {}
    int32 saveState(void**, bool) override { return 0; }
    int32 loadState(const void*, int32, bool) override { return 0; }
    void parameterDisplay(int32, char* text) override { std::strcpy(text, display.c_str()); }
    void parameterLabel(int32, char* text) override { std::strcpy(text, label.c_str()); }

private:
    static float plain(float v, const core::ParamContext&) { return v; }
    static void noText(float, const core::ParamContext&, char* text) { text[0] = 0; }
};

class TestEditor : public AEffGUIEditor {
public:
    explicit TestEditor(core::PluginCore* effect) : AEffGUIEditor(effect) {}
    void makeFrame(int width, int height) {
        delete frame;
        frame = new CFrame(CRect(0, 0, width, height), nullptr, this);
    }
    int idles = 0;
    std::function<void()> afterIdle;  // looks at the window from inside mouse loops
    void idle() override {
        ++idles;
        AEffGUIEditor::idle();
        if (afterIdle) afterIdle();
    }
};

// The text plug-in with a test editor, which it owns.
inline std::unique_ptr<TextEffect> textEffectWithEditor(TestEditor*& editor) {
    auto effect = std::make_unique<TextEffect>();
    editor = new TestEditor(effect.get());
    effect->setEditor(std::unique_ptr<core::Editor>(editor));
    return effect;
}

// Counts the listener's reports with the value each carried.
struct Listener : CControlListener {
    std::vector<std::pair<CControl*, float>> reports;
    void valueChanged(CDrawContext*, CControl* control) override { reports.push_back({control, control->getValue()}); }
};

// One editor with a headless frame; the frame's mouse follows a script.
struct KitRig {
    HostLog log;
    TestEditor* editor = nullptr;
    CoreEffect vst{recordingHost, textEffectWithEditor(editor)};
    TextEffect& effect = static_cast<TextEffect&>(vst.plugin());
    Listener listener;

    explicit KitRig(int width = 200, int height = 100) {
        currentLog = &log;
        editor->makeFrame(width, height);
        frame()->setBackgroundColor(CColor(255, 255, 255));
    }
    ~KitRig() { currentLog = nullptr; }

    CFrame* frame() { return editor->getFrame(); }
    platform::HeadlessWindow* window() { return static_cast<platform::HeadlessWindow*>(frame()->getWindow()); }
    // A press at the script's first state; every later state holds for one turn of the mouse loop.
    void press(const std::vector<std::array<int, 3>>& script) {
        for (const auto& s : script) window()->script(s[0], s[1], s[2]);
        window()->press(script[0][1], script[0][2], script[0][0]);
    }
    CColor pixel(int x, int y) { return frame()->getDrawContext()->getPoint(CPoint(x, y)); }
};

// A surface of its own for drawing tests, white and opaque.
struct Canvas {
    int width, height;
    std::vector<std::uint32_t> pixels;
    CDrawContext context;
    Canvas(int w, int h, CColor background = CColor(255, 255, 255))
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, background.packed()),
          context(nullptr, PixelSurface{pixels.data(), w, h}) {}
    CColor at(int x, int y) const { return CColor::fromPacked(pixels[static_cast<std::size_t>(y) * width + x]); }
    // The pixels that differ from the background, as a picture of '#' and '.' rows (for messages).
    std::string mask(CColor background = CColor(255, 255, 255)) const {
        std::string out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) out += at(x, y) == background ? '.' : '#';
            out += '\n';
        }
        return out;
    }
    // Smallest rectangle holding every pixel that differs from the background (right and bottom excluded).
    CRect inked(CColor background = CColor(255, 255, 255)) const {
        CRect r(width, height, -1, -1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!(at(x, y) == background)) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
};

}  // namespace kittest
