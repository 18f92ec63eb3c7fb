// Prickel's editor: the current pattern as 32 level bars with a flam dot under each, knobs for the
// seven global settings, and buttons that copy, paste and randomize the pattern. The bar of the step
// being played is highlighted. Reports a 490 x 150 window to the host.
//
// The plug-in passes every parameter change on, from whatever thread made it. Those calls only
// note which values changed; the controls take them on the editor's own thread, in idle, so the
// audio thread never touches a view that closing the window may be deleting.
#pragma once

#include <atomic>
#include <cstdint>

#include "kit/AEffGUIEditor.h"
#include "kit/CControl.h"

class CLevelBar;
class SpikeEffect;
class CFlamDot;
class CValueKnob;
class CTextButton;

class SpikeEditor : public AEffGUIEditor, public CControlListener {
public:
    static constexpr int kBackgroundBitmap = 10001;
    static constexpr int kKnobBitmap = 10002;
    static constexpr int kButtonTag = 9999;

    explicit SpikeEditor(SpikeEffect* effect);

    bool open(void* ptr) override;
    void close() override;
    void idle() override;
    void setParameter(int32 index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    // Every control takes the plug-in's values again (after a pattern change, a chunk, resume).
    virtual void refreshControls();

    // The views while the window is open, null otherwise.
    CLevelBar* getLevelBar(int step) const { return validStep(step) ? levelBars[step] : nullptr; }
    CFlamDot* getFlamDot(int step) const { return validStep(step) ? flamDots[step] : nullptr; }
    CValueKnob* getKnob(int tag) const;
    CTextButton* getRandomizeButton() const { return randomizeButton; }
    CTextButton* getCopyButton() const { return copyButton; }
    CTextButton* getPasteButton() const { return pasteButton; }
    int getShownStep() const { return shownStep; }
    bool hasClip() const { return clipValid; }

private:
    static constexpr int kSteps = 32;
    static constexpr int kKnobs = 7;
    static constexpr int kParams = 71;
    static bool validStep(int step) { return step >= 0 && step < kSteps; }

    CControl* controlFor(int index) const;
    void clearViews();
    // On the editor's thread: the values noted by setParameter and refreshControls reach the controls.
    void applyPendingValues();
    void automate(CControl* control, int index, float value);
    void sendToPlugin(int index, float value);
    void randomizePattern();
    void copyPattern();
    void pastePattern();

    CLevelBar* levelBars[kSteps];
    CFlamDot* flamDots[kSteps];
    CValueKnob* knobs[kKnobs];
    CTextButton* randomizeButton;
    CTextButton* copyButton;
    CTextButton* pasteButton;

    float clipLevels[kSteps] = {};
    float clipFlams[kSteps] = {};
    bool clipValid = false;
    int shownStep = -1;

    std::atomic<std::uint32_t> pendingParams[(kParams + 31) / 32];
    std::atomic<bool> refreshPending{false};
};
