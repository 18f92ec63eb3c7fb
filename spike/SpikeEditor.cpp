#include "spike/SpikeEditor.h"

#include <cstdlib>
#include <new>

#include "SpikeBitmaps.h"
#include "controls/CTextButton.h"
#include "controls/CValueKnob.h"
#include "kit/CBitmap.h"
#include "kit/CFrame.h"
#include "spike/CFlamDot.h"
#include "spike/CLevelBar.h"
#include "spike/SpikeEffect.h"

namespace {

// x of step s: eight groups of four, 13 pixels apart within a group, 17 between groups.
int stepX(int s) { return 30 + 13 * s + 4 * (s / 4); }

constexpr int kBarTop = 13, kBarBottom = 80, kBarWidth = 12;
constexpr int kDotTop = 82, kDotBottom = 90;
constexpr int kKnobTop = 104;
constexpr int kKnobSensitivity = 100;
constexpr int kFrameExtraWidth = 100;

struct KnobPlace {
    int left;
    int tag;
};
// In the order they are made: Pattern, Loop Len, Unit, Step Offset, Swing, Flam Amount, Humanize.
constexpr KnobPlace kKnobPlaces[] = {{10, kPattern},      {45, kLoopLen},      {80, kUnit},     {115, kStepOffset},
                                     {305, kSwingAmount}, {340, kFlamAmount}, {375, kHumanize}};

// 0..32767 whatever the C library's own range.
int randomInteger() { return std::rand() % 32768; }

}  // namespace

SpikeEditor::SpikeEditor(SpikeEffect* effect) : AEffGUIEditor(effect) {
    CBitmap::registerResources(SpikeBitmaps, SpikeBitmaps_count);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 150;
    rect.right = 490;
    for (auto& bits : pendingParams) bits.store(0, std::memory_order_relaxed);
    clearViews();
}

void SpikeEditor::clearViews() {
    for (int s = 0; s < kSteps; ++s) {
        levelBars[s] = nullptr;
        flamDots[s] = nullptr;
    }
    for (auto& knob : knobs) knob = nullptr;
    randomizeButton = copyButton = pasteButton = nullptr;
}

CValueKnob* SpikeEditor::getKnob(int tag) const {
    for (int i = 0; i < kKnobs; ++i)
        if (kKnobPlaces[i].tag == tag) return knobs[i];
    return nullptr;
}

CControl* SpikeEditor::controlFor(int index) const {
    if (index >= kFirstLevelParam && index < kFirstLevelParam + kSteps) return levelBars[index - kFirstLevelParam];
    if (index >= kFirstFlamParam && index < kFirstFlamParam + kSteps) return flamDots[index - kFirstFlamParam];
    return getKnob(index);
}

bool SpikeEditor::open(void* ptr) {
    if (frame) close();  // a host that opens twice gets one window, not two
    AEffGUIEditor::open(ptr);
    const BitmapReference background = loadBitmap(kBackgroundBitmap);
    if (!background) {
        AEffGUIEditor::close();
        return false;
    }
    const CRect frameSize(0, 0, background->getWidth() + kFrameExtraWidth, background->getHeight());
    frame = background->isLoaded() ? new (std::nothrow) CFrame(frameSize, ptr, this) : nullptr;
    if (!frame || !frame->isOpen()) {
        AEffGUIEditor::close();  // deletes what there is of the frame
        return false;
    }
    frame->setBackground(background.get());

    // A view that cannot be added is deleted by the frame; its reference stays null.
    auto add = [this](auto* view) { return view && frame->addView(view) ? view : nullptr; };
    const BitmapReference knobFaceHeld = loadBitmap(kKnobBitmap);  // until the knobs hold their own
    CBitmap* const knobFace = knobFaceHeld.get();
    for (int s = 0; s < kSteps; ++s) {
        const int x = stepX(s);
        levelBars[s] = add(new (std::nothrow) CLevelBar(CRect(x, kBarTop, x + kBarWidth, kBarBottom), this,
                                                        kFirstLevelParam + s));
        flamDots[s] =
            add(new (std::nothrow) CFlamDot(CRect(x + 2, kDotTop, x + 10, kDotBottom), this, kFirstFlamParam + s));
    }
    const int knobWidth = knobFace && knobFace->isLoaded() ? knobFace->getWidth() : 37;
    const int knobHeight = knobFace && knobFace->isLoaded() ? knobFace->getHeight() : 39;
    core::PluginCore* plugin = effect;
    for (int i = 0; i < kKnobs; ++i) {
        const int left = kKnobPlaces[i].left;
        knobs[i] = add(new (std::nothrow) CValueKnob(CRect(left, kKnobTop, left + knobWidth, kKnobTop + knobHeight), this,
                                                     kKnobPlaces[i].tag, kKnobSensitivity, knobFace, CPoint(0, 0), plugin));
    }
    copyButton = add(new (std::nothrow) CTextButton(CRect(224, 113, 264, 128), this, kButtonTag, "copy"));
    pasteButton = add(new (std::nothrow) CTextButton(CRect(264, 113, 304, 128), this, kButtonTag, "paste"));
    randomizeButton = add(new (std::nothrow) CTextButton(CRect(159, 113, 219, 128), this, kButtonTag, "randomize"));
    refreshControls();
    applyPendingValues();
    return true;
}

void SpikeEditor::close() {
    AEffGUIEditor::close();
    clearViews();
}

void SpikeEditor::idle() {
    if (!frame) return;
    applyPendingValues();
    AEffGUIEditor::idle();
    int step = static_cast<SpikeEffect*>(effect)->getCurrentStep();
    if (!validStep(step)) step = -1;
    if (step == shownStep) return;
    if (CLevelBar* bar = getLevelBar(shownStep)) {
        bar->highlighted = false;
        bar->setDirty(true);
    }
    shownStep = step;
    if (CLevelBar* bar = getLevelBar(shownStep)) {
        bar->highlighted = true;
        bar->setDirty(true);
    }
}

void SpikeEditor::setParameter(int32 index, float) {
    if (index >= 0 && index < kParams)
        pendingParams[index / 32].fetch_or(std::uint32_t{1} << (index % 32), std::memory_order_relaxed);
    postUpdate();
}

void SpikeEditor::refreshControls() {
    refreshPending.store(true, std::memory_order_relaxed);
    postUpdate();
}

void SpikeEditor::applyPendingValues() {
    if (!frame) return;
    const bool all = refreshPending.exchange(false, std::memory_order_relaxed);
    for (int word = 0; word < static_cast<int>(sizeof pendingParams / sizeof pendingParams[0]); ++word) {
        std::uint32_t bits = pendingParams[word].exchange(0, std::memory_order_relaxed);
        if (all) bits = ~std::uint32_t{0};
        for (int bit = 0; bits != 0 && bit < 32; ++bit, bits >>= 1) {
            const int index = 32 * word + bit;
            if (!(bits & 1) || index >= kParams) continue;
            if (CControl* control = controlFor(index)) control->setValue(effect->getParameter(index));
        }
    }
    if (all)
        for (CTextButton* button : {randomizeButton, copyButton, pasteButton})
            if (button) button->setDirty(true);
}

void SpikeEditor::automate(CControl* control, int index, float value) {
    if (!control) return;
    control->setValue(value);
    sendToPlugin(index, value);
    control->setDirty(true);
}

void SpikeEditor::sendToPlugin(int index, float value) {
    setParameterAutomated(index, value);
    // The plug-in's echo of this value needs no second delivery: the control holds it already, and
    // a later idle must not put it back over a newer value the user gives the control meanwhile.
    pendingParams[index / 32].fetch_and(~(std::uint32_t{1} << (index % 32)), std::memory_order_relaxed);
}

void SpikeEditor::randomizePattern() {
    for (int s = 0; s < kSteps; ++s) {
        const float level = static_cast<float>(randomInteger() % 9) * 0.125f;
        const float flam = (randomInteger() & 3) == 0 ? 1.0f : 0.0f;
        automate(levelBars[s], kFirstLevelParam + s, level);
        automate(flamDots[s], kFirstFlamParam + s, flam);
    }
}

void SpikeEditor::copyPattern() {
    for (int s = 0; s < kSteps; ++s) {
        clipLevels[s] = levelBars[s] ? levelBars[s]->getValue() : effect->getParameter(kFirstLevelParam + s);
        clipFlams[s] = flamDots[s] ? flamDots[s]->getValue() : effect->getParameter(kFirstFlamParam + s);
    }
    clipValid = true;
}

void SpikeEditor::pastePattern() {
    if (!clipValid) return;
    for (int s = 0; s < kSteps; ++s) {
        automate(levelBars[s], kFirstLevelParam + s, clipLevels[s]);
        automate(flamDots[s], kFirstFlamParam + s, clipFlams[s]);
    }
}

void SpikeEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control || !frame) return;
    // The controls show what was sent since the last idle before anything reads them; the one the
    // user moves keeps the value just given to it.
    const float value = control->getValue();
    applyPendingValues();
    control->setValue(value);
    // Drawn on the next idle, which the mouse loops run at once; the frame then also shows it.
    control->setDirty(true);
    const bool pressed = value >= 0.5f;
    if (control == randomizeButton) {
        if (pressed) randomizePattern();
    } else if (control == copyButton) {
        if (pressed) copyPattern();
    } else if (control == pasteButton) {
        if (pressed) pastePattern();
    } else if (control->getTag() >= 0 && control->getTag() < kParams) {
        sendToPlugin(control->getTag(), value);
    }
}
