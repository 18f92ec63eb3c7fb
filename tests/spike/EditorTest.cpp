// Prickel's editor on a headless window: the mouse on level bars and flam dots, the three buttons,
// values arriving from the plug-in, and the highlight of the playing step.
#include <cstring>
#include <set>

#include "controls/CValueKnob.h"
#include "tests/spike/PrickelEditorRig.h"

using namespace spikeeditortest;

namespace {

using SpikeEditorMouse = PrickelEditorRig;
using SpikeEditorValues = PrickelEditorRig;

// The level falls linearly from 1 at the bar's top row to 0 at barRange pixels below it, so 22
// pixels down gives 1 - 22/65, about 0.66. With Shift that is 5.29 eighths, which snaps to 5/8 =
// 0.625.
TEST_F(SpikeEditorMouse, LevelBarClickSetsTheLevelUnderThePointer) {
    CLevelBar* bar = editor()->getLevelBar(3);
    ASSERT_TRUE(bar);
    const int top = bar->getViewSize().top, x = centre(bar).x, range = bar->getBarRange();
    ASSERT_EQ(range, 65);
    struct Case {
        const char* what;
        int below;    // pixels below the bar's top
        int buttons;  // held at the press; 0: released before the bar first looks
        float level;
    };
    const Case cases[] = {
        {"top row", 0, kLButton, 1.0f},
        {"barRange below the top", range, kLButton, 0.0f},
        {"the bottom row, past the travel", range + 1, kLButton, 0.0f},
        {"a third of the way down", 22, kLButton, 1.0f - 22.0f / 65.0f},
        {"Shift snaps to eighths", 22, kLButton | kShift, 0.625f},
        {"a click released at once", 40, 0, 1.0f - 40.0f / 65.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 0.5, so every click has to change the value. The idle lets the bar take
        // up this start value before the calls are cleared.
        effect.setParameter(3, 0.5f);
        idle();
        state.calls.clear();
        // Scripted states must be queued before the press, because the control's mouse loop
        // consumes them during it. With none queued, the button is already up at the first poll
        // and the press alone has to set the level.
        if (c.buttons) script(c.buttons, x, top + c.below);
        press(x, top + c.below);
        EXPECT_FLOAT_EQ(effect.getParameter(3), c.level);
        idle();
        EXPECT_FLOAT_EQ(bar->getValue(), c.level);
        // One click makes at least three calls: begin edit, a single automation, end edit. The
        // brackets must enclose the automation.
        ASSERT_GE(state.calls.size(), 3u);
        EXPECT_EQ(state.calls.front().opcode, audioMasterBeginEdit);
        EXPECT_EQ(state.calls.back().opcode, audioMasterEndEdit);
        const auto automated = automations();
        ASSERT_EQ(automated.size(), 1u);
        EXPECT_EQ(automated[0].index, 3);
        EXPECT_FLOAT_EQ(automated[0].value, c.level);
    }
}

// A drag sets the level from the pointer's absolute height, not from the distance moved: ending 26
// pixels below the top gives 1 - 26/65 = 0.6 wherever the press was.
TEST_F(SpikeEditorMouse, LevelBarDragFollowsThePointerAndClamps) {
    CLevelBar* bar = editor()->getLevelBar(20);
    const int x = centre(bar).x, top = bar->getViewSize().top;
    struct Case {
        const char* what;
        std::vector<int> path;  // y of the pointer, the first being the press
        float level;
    };
    // No case ends on the level the one before it left (0.6, 0, 1, 0.4), so the plug-in needs no
    // reset in between.
    const Case cases[] = {
        {"up by 13 pixels from the middle", {top + 39, top + 30, top + 26}, 1.0f - 26.0f / 65.0f},
        {"far below the bottom", {top + 39, top + 60, top + 400}, 0.0f},
        {"far above the top", {top + 39, top - 400}, 1.0f},
        {"below and back up", {top + 39, top + 400, top + 39}, 1.0f - 39.0f / 65.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.calls.clear();
        for (int y : c.path) script(kLButton, x, y);
        press(x, c.path.front());
        EXPECT_FLOAT_EQ(effect.getParameter(20), c.level);
        // The intermediate values are checked as well as the last one, since the host must not
        // receive a level outside 0 to 1 while the pointer is beyond the bar.
        for (const HostCall& call : automations()) {
            EXPECT_EQ(call.index, 20);
            EXPECT_GE(call.value, 0.0f);
            EXPECT_LE(call.value, 1.0f);
        }
        // By the time the press returns, the mouse loop has seen the release and the drag must be
        // over.
        EXPECT_FALSE(bar->isDragging());
    }
}

TEST_F(SpikeEditorMouse, FlamDotClickTogglesTheFlam) {
    CFlamDot* dot = editor()->getFlamDot(9);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->getRadius(), 4.0f);
    const CPoint at = centre(dot);
    // The flam starts off, so the first click turns it on and the second turns it off again.
    for (float expected : {1.0f, 0.0f}) {
        script(kLButton, at.x, at.y);
        press(at.x, at.y);
        EXPECT_EQ(effect.getParameter(32 + 9), expected);
    }
    // Flam parameters follow the 32 levels, so dot 9 is parameter 32 + 9 = 41. Each click is
    // reported once.
    ASSERT_EQ(automations().size(), 2u);
    EXPECT_EQ(automations()[0].index, 41);
}

class SpikeEditorButtonsTest : public PrickelEditorRig {
protected:
    // The closing idle carries whatever the button changed in the plug-in to the controls. A
    // failed assertion here leaves only this helper, not the calling test.
    void click(CControl* button) {
        ASSERT_TRUE(button);
        const CPoint at = centre(button);
        script(kLButton, at.x, at.y);
        press(at.x, at.y);
        idle();
    }
    // Pattern A holds recognisable steps; the others are empty.
    void fillPatternA() {
        // Step parameters act on the selected pattern, so A has to be chosen before the steps are
        // written. Levels then cycle through 0, 0.25, 0.5, 0.75 and 1, and every third step has a
        // flam.
        effect.setParameter(kPattern, 0.0f);
        for (int s = 0; s < 32; ++s) {
            effect.setParameter(s, (s % 5) / 4.0f);
            effect.setParameter(32 + s, s % 3 == 0 ? 1.0f : 0.0f);
        }
        idle();
    }
};

TEST_F(SpikeEditorButtonsTest, RandomizeRewritesOnlyTheCurrentPatternAndTellsTheHost) {
    fillPatternA();
    effect.setParameter(kPattern, 1.0f / 15.0f);  // B
    idle();
    state.calls.clear();
    click(editor()->getRandomizeButton());

    const auto automated = automations();
    ASSERT_EQ(automated.size(), 64u);
    // Together with the 64 calls counted above, 64 distinct indexes mean that each level and flam
    // was sent exactly once.
    std::set<int> indexes;
    for (const HostCall& call : automated) {
        indexes.insert(call.index);
        EXPECT_EQ(effect.getParameter(call.index), call.value) << call.index;
        if (call.index < 32) {
            // Random levels lie on the grid of eighths: a level times 8 must survive truncation to
            // an integer unchanged.
            const float eighths = call.value * 8.0f;
            EXPECT_EQ(eighths, static_cast<float>(static_cast<int>(eighths))) << call.index;
            EXPECT_GE(call.value, 0.0f);
            EXPECT_LE(call.value, 1.0f);
        } else {
            EXPECT_TRUE(call.value == 0.0f || call.value == 1.0f) << call.index;
        }
    }
    EXPECT_EQ(indexes.size(), 64u);
    for (int s = 0; s < 32; ++s) {
        EXPECT_EQ(editor()->getLevelBar(s)->getValue(), effect.getParameter(s));
        // patternLevel selects the other pattern just long enough to read the step and then
        // restores the current one, so B stays selected throughout the loop.
        EXPECT_EQ(patternLevel(0, s), (s % 5) / 4.0f) << "pattern A keeps step " << s;
        EXPECT_EQ(patternLevel(2, s), 0.0f) << "pattern C keeps step " << s;
    }
}

TEST_F(SpikeEditorButtonsTest, PasteBeforeCopyDoesNothing) {
    fillPatternA();
    state.calls.clear();
    click(editor()->getPasteButton());
    EXPECT_TRUE(automations().empty());
    EXPECT_FALSE(editor()->hasClip());
    for (int s = 0; s < 32; ++s) EXPECT_EQ(effect.getParameter(s), (s % 5) / 4.0f);
}

// Copy on pattern A, close and reopen the window, switch to pattern C and paste: C becomes A.
TEST_F(SpikeEditorButtonsTest, CopyThenPasteIntoAnotherPatternSurvivesReopening) {
    fillPatternA();
    click(editor()->getCopyButton());
    EXPECT_TRUE(editor()->hasClip());
    EXPECT_TRUE(automations().empty()) << "copy changes nothing";

    editor()->close();
    // Closing drops the controls, so they must be fetched again after reopening. The copied steps
    // are kept outside them and survive.
    EXPECT_EQ(editor()->getLevelBar(0), nullptr);
    ASSERT_TRUE(openEditor());
    effect.setParameter(kPattern, 2.0f / 15.0f);
    idle();
    // Step 1 is 0.25 in pattern A, so a zero here proves that the bars have switched to C.
    EXPECT_EQ(editor()->getLevelBar(1)->getValue(), 0.0f) << "pattern C starts empty";

    state.calls.clear();
    click(editor()->getPasteButton());
    // A paste reports 32 levels and 32 flams, whatever their values.
    EXPECT_EQ(automations().size(), 64u);
    for (int s = 0; s < 32; ++s) {
        EXPECT_EQ(effect.getParameter(s), (s % 5) / 4.0f) << s;
        EXPECT_EQ(effect.getParameter(32 + s), s % 3 == 0 ? 1.0f : 0.0f) << s;
        EXPECT_EQ(editor()->getFlamDot(s)->getValue(), effect.getParameter(32 + s));
        EXPECT_EQ(patternLevel(0, s), (s % 5) / 4.0f);
    }
}

// Host automation, pattern changes and chunks reach the controls, open or not.
TEST_F(SpikeEditorValues, ControlsShowWhatThePluginHolds) {
    effect.setParameter(7, 0.75f);
    effect.setParameter(kSwingAmount, 0.4f);
    idle();
    EXPECT_EQ(editor()->getLevelBar(7)->getValue(), 0.75f);
    EXPECT_EQ(editor()->getKnob(kSwingAmount)->getValue(), 0.4f);

    effect.setParameter(kPattern, 3.0f / 15.0f);
    idle();
    EXPECT_EQ(editor()->getLevelBar(7)->getValue(), 0.0f) << "pattern D is empty";
    EXPECT_EQ(editor()->getKnob(kPattern)->getValue(), 3.0f / 15.0f);

    void* data = nullptr;
    // The chunk is copied out at once because getChunk only lends a pointer to the plug-in's own
    // data, and the settings change before the chunk is restored.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(vst.getChunk(&data, false)));
    std::memcpy(chunk.data(), data, chunk.size());
    effect.setParameter(kPattern, 0.0f);
    effect.setParameter(kUnit, 1.0f);
    idle();
    EXPECT_EQ(editor()->getLevelBar(7)->getValue(), 0.75f);
    ASSERT_EQ(vst.setChunk(chunk.data(), static_cast<int32>(chunk.size()), false), 1);
    idle();
    // The chunk was taken with pattern D selected, so restoring it leaves A, where this step is
    // 0.75, and shows the empty step of D.
    EXPECT_EQ(editor()->getLevelBar(7)->getValue(), 0.0f);
    EXPECT_EQ(editor()->getKnob(kUnit)->getValue(), 0.5f);

    editor()->close();
    effect.setParameter(kPattern, 0.0f);
    effect.setParameter(12, 0.25f);
    editor()->idle();  // closed: nothing
    ASSERT_TRUE(openEditor());
    // No idle runs after reopening, so opening the window must itself load the values that were
    // set while it was closed.
    EXPECT_EQ(editor()->getLevelBar(12)->getValue(), 0.25f);
    EXPECT_EQ(editor()->getLevelBar(7)->getValue(), 0.75f);
}

// Turning the Pattern knob shows the other pattern; the host hears of the knob, not of the steps.
TEST_F(SpikeEditorValues, PatternKnobShowsTheChosenPattern) {
    effect.setParameter(kPattern, 1.0f / 15.0f);
    for (int s = 0; s < 32; ++s) effect.setParameter(s, (s % 3) / 2.0f);
    effect.setParameter(kPattern, 0.0f);
    idle();
    state.calls.clear();
    const CPoint at = centre(editor()->getKnob(kPattern));
    // 4/95 is about 0.042, or 0.63 on the scale of 0 to 15, which lands on pattern 1.
    for (int y : {at.y, at.y - 4, at.y - 4}) script(kLButton, at.x, y);  // 4 of 95 pixels up: pattern B
    press(at.x, at.y);
    idle();
    EXPECT_EQ(effect.getParameterReal(kPattern), 1.0f);
    for (int s = 0; s < 32; ++s) EXPECT_EQ(editor()->getLevelBar(s)->getValue(), (s % 3) / 2.0f) << s;
    const auto automated = automations();
    ASSERT_FALSE(automated.empty());
    for (const HostCall& call : automated) EXPECT_EQ(call.index, kPattern);
}

TEST_F(SpikeEditorValues, HighlightFollowsThePlayingStepAndGoesWhenTheTransportStops) {
    effect.setParameter(kLoopLen, 3.0f / 31.0f);  // four steps
    auto highlightedBars = [this] {
        std::vector<int> bars;
        for (int s = 0; s < 32; ++s)
            if (editor()->getLevelBar(s)->highlighted) bars.push_back(s);
        return bars;
    };
    // A block moves the plug-in's step and the following idle moves the highlight, so the bars are
    // read only after both. Exactly one bar may be lit each time.
    std::vector<int> seen;
    for (int i = 0; i < 60; ++i) {
        block();
        idle();
        const auto bars = highlightedBars();
        ASSERT_EQ(bars.size(), 1u) << i;
        ASSERT_EQ(bars[0], effect.getCurrentStep());
        if (seen.empty() || seen.back() != bars[0]) seen.push_back(bars[0]);
    }
    // A step lasts 5512.5 samples at 120 BPM, so the run covers 5.57 steps and wraps after the
    // fourth.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));  // steps 0 to 5 in 30720 samples

    block(false);  // the first block after stopping has still moved
    block(false);
    idle();
    EXPECT_TRUE(highlightedBars().empty());
    EXPECT_EQ(editor()->getShownStep(), -1);
}

}  // namespace
