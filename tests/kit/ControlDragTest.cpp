// What the kit's own controls share: the off-screen surface that lives while a view is in a
// frame, the modal vertical drag and the Control-click that restores the default value.
#include <utility>
#include <vector>

#include "tests/kit/KitRig.h"

using namespace kittest;

namespace {

struct SurfaceProbe : WithOffscreen<CView> {
    using WithOffscreen::WithOffscreen;
    CPoint offscreenSize() const override { return CPoint(7, 5); }
    const COffscreenContext* surface() const { return offscreen.get(); }
};

TEST(WithOffscreen, TheSurfaceLivesWhileTheViewIsInAFrame) {
    KitRig rig;
    auto* view = new SurfaceProbe(CRect(10, 10, 20, 20));
    EXPECT_EQ(view->surface(), nullptr);
    ASSERT_TRUE(rig.frame()->addView(view));
    ASSERT_NE(view->surface(), nullptr);
    EXPECT_TRUE(view->surface()->isValid());
    EXPECT_EQ(view->surface()->getSurface().width, 7);
    EXPECT_EQ(view->surface()->getSurface().height, 5);
    ASSERT_TRUE(rig.frame()->removeView(view, true));
    EXPECT_EQ(view->surface(), nullptr);
    delete view;
}

// A control whose value is the pointer's height in a 100-pixel column, top 1, bottom 0. At the
// press it may set a value of its own first, as a control that jumps to the click does.
struct Column : CControl {
    Column(CControlListener* listener, float pressValue = -1.0f)
        : CControl(CRect(0, 0, 20, 100), listener, 3), pressValue(pressValue) {}
    void mouse(CDrawContext* context, CPoint& where) override {
        const int buttons = context->getMouseButtons();
        if (restoreDefaultOnControlClick(context, buttons)) return;
        const float told = value;
        if (pressValue >= 0.0f) value = pressValue;
        dragVertically(context, where, told, [&](int, CPoint& at) {
            draggingSeen.push_back(isDragging());
            return 1.0f - static_cast<float>(at.y) / 100.0f;
        });
    }
    float pressValue;
    std::vector<bool> draggingSeen;
};

std::vector<float> reported(const Listener& listener) {
    std::vector<float> values;
    for (const auto& report : listener.reports) values.push_back(report.second);
    return values;
}

TEST(ControlDrag, TellsEachNewValueInsideAnEditBracket) {
    KitRig rig;
    auto* column = new Column(&rig.listener);
    rig.frame()->addView(column);
    // Each step takes the pointer where the turn before left it: the press twice (told once), then 40.
    rig.press({{{kLButton, 5, 50}}, {{kLButton, 5, 40}}, {{kLButton, 5, 40}}});
    const std::vector<float> values = reported(rig.listener);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[1], 0.6f);
    EXPECT_EQ(column->draggingSeen, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(column->isDragging());
    ASSERT_EQ(rig.log.calls.size(), 2u);
    EXPECT_EQ(rig.log.calls.front(), std::make_pair(int32(audioMasterBeginEdit), int32(3)));
    EXPECT_EQ(rig.log.calls.back(), std::make_pair(int32(audioMasterEndEdit), int32(3)));
}

TEST(ControlDrag, AValueSetAtThePressIsToldEvenWhenTheButtonIsAlreadyUp) {
    KitRig rig;
    auto* column = new Column(&rig.listener, 0.25f);
    rig.frame()->addView(column);
    rig.press({{{0, 5, 50}}});
    EXPECT_EQ(reported(rig.listener), std::vector<float>{0.25f});
    EXPECT_TRUE(column->draggingSeen.empty());
    EXPECT_EQ(rig.log.calls.size(), 2u) << "still an edit bracket around it";
}

// A host that runs the editor apart from its plug-in asks for its own idle at every turn of a mouse
// loop, to pass on what the editor does while the button is held; a host that did not ask (some
// answer it by calling the editor's idle again) is never called with it.
TEST(ControlDrag, TheHostsIdleRunsAtEachTurnOfTheLoopOnlyWhenItAskedForIt) {
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks);
        KitRig rig;
        rig.log.answersLoopIdle = asks;
        rig.editor->open(nullptr);
        rig.frame()->addView(new Column(&rig.listener));
        rig.press({{{kLButton, 5, 50}}, {{kLButton, 5, 40}}, {{kLButton, 5, 40}}});
        EXPECT_EQ(rig.editor->idles, 3);
        EXPECT_EQ(rig.log.count(audioMasterIdle), asks ? 3 : 0);
    }
}

TEST(ControlDrag, ControlClickRestoresTheDefaultWithoutAnEditBracket) {
    KitRig rig;
    auto* column = new Column(&rig.listener);
    rig.frame()->addView(column);
    column->setDefaultValue(0.3f);
    column->setValue(0.8f);
    rig.press({{{kLButton | kControl, 5, 50}}});
    EXPECT_EQ(column->getValue(), 0.3f);
    rig.press({{{kLButton | kControl, 5, 50}}});
    EXPECT_EQ(reported(rig.listener), std::vector<float>{0.3f}) << "told once: the second click changed nothing";
    EXPECT_TRUE(rig.log.calls.empty());
    EXPECT_TRUE(column->draggingSeen.empty());
}

}  // namespace
