// Drawing speed of the kit: a full redraw of a 700 x 200 editor full of knobs and texts, an idle in
// which only two meters changed, and Drumlet2's waveform view in its detector view, redrawn whole
// at every idle as the audio plays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "controls/ControlColors.h"
#include "controls/SmoothDisc.h"
#include "controls/CTextButton.h"
#include "controls/CValueKnob.h"
#include "core/PluginCore.h"
#include "kit/Kit.h"
#include "trigger/editor/CWaveDisplay.h"
#include "trigger/engine/DetectorHistory.h"

namespace {


// The effect whose address every knob in Editor gets. It keeps no state: each value reads 0 and
// the setters do nothing, so its texts depend on the index alone and come out the same in every
// run.
class TextEffect : public core::PluginCore {
public:
    const core::PluginFacts& facts() const override {
        // Static because the caller gets a reference, which must outlive the call; the same holds
        // for the table below.
        static const core::PluginFacts facts{"Text", "Morvane", 1, 1, "", false, 2, 2, 0, false, false, false};
        return facts;
    }
    const core::ParamTable& parameterTable() const override {
        static const core::ParamTable table{nullptr, 0};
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
    // The limit of 9 leaves room for eight characters and the terminator. Index 5 gives "5.05" and
    // index 67 gives "7.67", so neighbouring knobs show different texts.
    void parameterDisplay(int32 index, char* text) override { std::snprintf(text, 9, "%d.%02d", index % 20, index); }
    void parameterLabel(int32 index, char* text) override { std::strcpy(text, index % 2 ? "dB" : "Hz"); }
};

// A level meter as the editors draw theirs: an off-screen bar with a peak line and a handle.
class Meter : public WithOffscreen<CControl> {
public:
    explicit Meter(const CRect& r) : WithOffscreen(r) {}
    void draw(CDrawContext* context) override {
        // Drawing into the off-screen bitmap counts from its own corner at 0, 0; the place in the
        // frame matters only to the copy at the end.
        const int w = size.width(), h = size.height();
        offscreen->setFillColor(controls::kBackground);
        offscreen->setFrameColor(controls::kBackground);
        offscreen->fillRect(CRect(0, 0, w, h));
        offscreen->drawRect(CRect(0, 0, w, h));
        offscreen->setFrameColor(controls::kFrameGrey);
        offscreen->drawRect(CRect(0, 2, w - 1, h - 4));
        offscreen->setFillColor(controls::kMeterBar);
        // The bar grows upwards from a fixed bottom. At a height of 129, value 1 puts its top at 3
        // and value 0.5 at 61 + 3 = 64, both with the bottom at 124.
        offscreen->fillRect(CRect(1, static_cast<int>((1.0f - value) * (h - 7)) + 3, w - 2, h - 5));
        offscreen->setFillColor(controls::kDarkText);
        fillSmoothDisc(offscreen.get(), (w - 1) * 0.5f + 0.5f, h * 0.5f, 2.5f);
        offscreen->copyFrom(context, size);
        setDirty(false);
    }
};

// The effect is declared before the frame and so destroyed after it, which keeps the address held
// by the knobs valid for as long as the frame exists. The meter pointers are kept only to set
// values.
struct Editor {
    TextEffect effect;
    CFrame frame{CRect(0, 0, 700, 200), nullptr, nullptr};
    Meter* meters[2] = {};

    Editor() {
        auto* background = new CBitmap(700, 200);
        // 700 is a multiple of 7, so the reds 190 to 196 repeat alike in each row and form
        // vertical stripes.
        for (int i = 0; i < 700 * 200; ++i) background->pixels()[i] = CColor(190 + i % 7, 190, 190).packed();
        frame.setBackground(background);
        // Drops the reference from new; this must come after setBackground, by which the frame has
        // taken its own.
        background->forget();
        auto* face = new CBitmap(37, 39);
        for (int i = 0; i < 37 * 39; ++i) face->pixels()[i] = CColor(214, 214, 214 - i % 5).packed();
        int tag = 0;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 17; ++column) {
                // The last knob starts at 645, 131 and ends at y 170, clear of the buttons that
                // start at 178.
                const int x = 5 + column * 40, y = 5 + row * 42;
                frame.addView(new CValueKnob(CRect(x, y, x + 37, y + 39), nullptr, tag++, 100, face, CPoint(), &effect));
            }
        // One face serves all 68 knobs, so the local reference goes only after the last of them is
        // built.
        face->forget();
        const char* captions[] = {"load smp", "remove smp", "prev", "next", "randomize", "copy", "paste", "check filter"};
        for (int i = 0; i < 8; ++i)
            frame.addView(new CTextButton(CRect(5 + i * 70, 178, 70 + i * 70, 192), nullptr, 9999, captions[i]));
        meters[0] = new Meter(CRect(660, 30, 675, 159));
        meters[1] = new Meter(CRect(680, 30, 695, 159));
        frame.addView(meters[0]);
        frame.addView(meters[1]);
        // Takes the first drawing out of the timed loops, which start with a frame already
        // painted.
        frame.idle();
    }
};

void FullRedraw700x200(benchmark::State& state) {
    Editor editor;
    for (auto _ : state) {
        editor.frame.redraw();
        editor.frame.idle();
    }
    // 78 with the layout above: 68 knobs, 8 buttons and 2 meters.
    state.counters["views"] = editor.frame.getNbViews();
}
BENCHMARK(FullRedraw700x200)->Unit(benchmark::kMicrosecond);

void IdleWithTwoMetersDirty(benchmark::State& state) {
    Editor editor;
    float level = 0.0f;
    for (auto _ : state) {
        // The level differs from the last one in each round, so both meters have a change to draw;
        // both values stay within 0 to 1.
        level = level > 0.9f ? 0.0f : level + 0.05f;
        editor.meters[0]->setValue(level);
        editor.meters[1]->setValue(1.0f - level);
        editor.frame.idle();
    }
}
BENCHMARK(IdleWithTwoMetersDirty)->Unit(benchmark::kMicrosecond);

// A busy detector: a hit every 20 columns, held for 8, over a detector that sweeps the whole scale.
void DetectorViewFullRedraw(benchmark::State& state) {
    CFrame frame(CRect(0, 0, 420, 170), nullptr, nullptr);
    auto* view = new CWaveDisplay(CRect(180, 30, 415, 160), nullptr);
    frame.addView(view);
    view->showDetector(true);
    view->triggerLevel = 0.05f;
    std::uint32_t words[CWaveDisplay::kTraceColumns];
    for (int c = 0; c < CWaveDisplay::kTraceColumns; ++c) {
        // Runs from 0 to 1 inclusive: column 96 gives 1 and column 97 starts again at 0.
        const float peak = static_cast<float>(c % 97) / 96.0f;
        words[c] = DetectorHistory::pack(peak, c % 20 == 0, 0.8f, c % 20 < 8);
    }
    // Fills the whole trace before timing, so that even the first timed idle draws a full view.
    view->addDetectorColumns(words, CWaveDisplay::kTraceColumns);
    frame.idle();
    // The offset taken from this wraps at 400 and three words are read from it, up to words[401],
    // so kTraceColumns must be at least 402.
    int shift = 0;
    for (auto _ : state) {
        // The columns an idle brings at 30 idles a second: about three.
        view->addDetectorColumns(words + (shift++ % 400), 3);
        frame.idle();
    }
}
BENCHMARK(DetectorViewFullRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

// Stays outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
