// The frame: views it owns, what it draws on idle, where clicks and drops go, and the edit
// brackets and idle that reach the host through the editor.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/kit/KitRig.h"

using kittest::KitRig;

namespace {

// A view that fills its rectangle and counts its drawings and deaths.
struct Patch : CControl {
    // Records what the frame does to it, so tests can ask which view was drawn, clicked or dropped
    // on. The deaths counter belongs to the test and must outlive the view, since the destructor
    // writes to it.
    Patch(const CRect& r, CColor c, int* deaths = nullptr) : CControl(r), colour(c), deaths(deaths) {}
    ~Patch() override {
        if (deaths) ++*deaths;
    }
    void draw(CDrawContext* context) override {
        ++draws;
        context->setFillColor(colour);
        // The fill leaves out its left column and top row, so both start one pixel early. A view
        // at (10, 10, 20, 20) passes (9, 9, 20, 20) and covers columns and rows 10 to 19.
        context->fillRect(CRect(size.left - 1, size.top - 1, size.right, size.bottom));
        // Without this the view would stay dirty and be drawn again at each idle.
        setDirty(false);
    }
    void mouse(CDrawContext*, CPoint& where) override { clicks.push_back(where); }
    bool onDrop(void** items, int count, int type, CPoint& where) override {
        // The items arrive as untyped pointers and are read as C strings, as fits file drops. Each
        // is copied into a string, so the record does not depend on the caller's array.
        for (int i = 0; i < count; ++i) dropped.push_back(static_cast<const char*>(items[i]));
        dropType = type;
        dropPoint = where;
        // This answer travels back as the result of the window's drop call.
        return true;
    }
    CColor colour;
    int* deaths;
    int draws = 0;
    std::vector<CPoint> clicks;
    std::vector<std::string> dropped;
    // Stays -1 until a drop arrives.
    int dropType = -1;
    CPoint dropPoint;
};

}  // namespace

TEST(Control, StartsAtZeroWithDefaultHalfAndClampsIntoItsRange) {
    CControl control(CRect(0, 0, 10, 10));
    EXPECT_EQ(control.getValue(), 0.0f);
    EXPECT_EQ(control.getDefaultValue(), 0.5f);
    EXPECT_TRUE(control.getMouseEnabled());
    // The last pair matters most: comparisons with NaN are false, so a clamp made of two plain
    // comparisons would let it through. It must end as 0.
    for (auto [in, out] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {std::nanf(""), 0.0f}}) {
        control.setValue(in);
        // The range is checked after this call, not after setValue alone.
        control.bounceValue();
        EXPECT_EQ(control.getValue(), out) << in;
    }
}

TEST(Control, IsDirtyWhileItsValueDiffersFromTheDrawnOneOrWhenMarked) {
    KitRig rig;
    auto* patch = new Patch(CRect(10, 10, 20, 20), CColor(1, 2, 3));
    rig.frame()->addView(patch);
    // The first idle draws the new view and leaves it clean; the later counts are taken relative
    // to this point.
    rig.editor->idle();
    EXPECT_FALSE(patch->isDirty());
    const int drawn = patch->draws;
    patch->setValue(0.0f);  // the same value
    EXPECT_FALSE(patch->isDirty());
    // No setDirty here: the difference from the drawn value is enough.
    patch->setValue(0.4f);
    EXPECT_TRUE(patch->isDirty());
    patch->update(rig.frame()->getDrawContext());
    EXPECT_EQ(patch->draws, drawn + 1);
    // Patch::draw calls only setDirty(false), so that call must also take the current value as the
    // drawn one. Otherwise 0.4 would still differ from 0 and the view would stay dirty.
    EXPECT_FALSE(patch->isDirty());
    patch->update(rig.frame()->getDrawContext());  // clean: not drawn again
    EXPECT_EQ(patch->draws, drawn + 1);
    patch->setDirty(true);
    EXPECT_TRUE(patch->isDirty());
    rig.editor->idle();
    EXPECT_EQ(patch->draws, drawn + 2);
    rig.editor->idle();  // nothing dirty: nothing drawn
    EXPECT_EQ(patch->draws, drawn + 2);
}

TEST(Frame, OwnsItsViewsAndDrawsThemInOrderOverItsBackground) {
    // Declared outside the block because the frame deletes its remaining view when the rig goes,
    // and that destructor still counts here.
    int deaths = 0;
    {
        KitRig rig(40, 30);
        rig.frame()->setBackgroundColor(CColor(9, 9, 9));
        // The two patches overlap in columns and rows 15 to 24. Pixel (20, 20) lies in both, (6,
        // 6) only in the lower one, (30, 26) only in the upper one and (1, 1) in neither.
        auto* under = new Patch(CRect(5, 5, 25, 25), CColor(200, 0, 0), &deaths);
        auto* over = new Patch(CRect(15, 15, 35, 28), CColor(0, 200, 0), &deaths);
        rig.frame()->addView(under);
        rig.frame()->addView(over);
        EXPECT_EQ(rig.frame()->getNbViews(), 2);
        rig.editor->idle();
        EXPECT_EQ(rig.pixel(1, 1), CColor(9, 9, 9));
        EXPECT_EQ(rig.pixel(6, 6), CColor(200, 0, 0));
        EXPECT_EQ(rig.pixel(20, 20), CColor(0, 200, 0));
        // Redrawing the lower view brings the upper one back over it.
        under->setDirty(true);
        // Only the lower view was marked, but its fill covers the overlap, so the frame must draw
        // the upper one again after it.
        rig.editor->idle();
        EXPECT_EQ(rig.pixel(20, 20), CColor(0, 200, 0));
        // A removed view's area shows the background again.
        rig.frame()->removeView(over);
        // Called without a second argument, removeView also deletes the view, so the pointer must
        // not be used from here on.
        EXPECT_EQ(deaths, 1);
        rig.editor->idle();
        EXPECT_EQ(rig.pixel(30, 26), CColor(9, 9, 9));
        EXPECT_EQ(rig.pixel(20, 20), CColor(200, 0, 0));
    }
    // One death came from removeView and one from the frame's end, so neither view was deleted
    // twice.
    EXPECT_EQ(deaths, 2) << "the frame deletes its views with itself";
}

TEST(Frame, ClicksGoToTheTopmostEnabledViewUnderThePointer) {
    KitRig rig(40, 30);
    auto* under = new Patch(CRect(0, 0, 30, 30), CColor(1, 1, 1));
    auto* over = new Patch(CRect(10, 10, 20, 20), CColor(2, 2, 2));
    rig.frame()->addView(under);
    rig.frame()->addView(over);
    // Point (12, 12) lies in both views and goes to the one added last; (25, 25) lies only in the
    // lower one.
    rig.window()->press(12, 12, kLButton);
    rig.window()->press(25, 25, kLButton);
    rig.window()->press(35, 5, kLButton);  // no view there
    EXPECT_EQ(over->clicks, std::vector<CPoint>{CPoint(12, 12)});
    EXPECT_EQ(under->clicks, std::vector<CPoint>{CPoint(25, 25)});
    // A disabled view does not swallow the click: it falls through to the view below.
    over->setMouseEnabled(false);
    rig.window()->press(12, 12, kLButton);
    EXPECT_EQ(under->clicks.size(), 2u);
}

TEST(Frame, DroppedFilesReachTheViewUnderThePointerAsFileItems) {
    KitRig rig(40, 30);
    auto* target = new Patch(CRect(10, 10, 30, 30), CColor(1, 1, 1));
    rig.frame()->addView(target);
    const char* paths[] = {"/tmp/a kick.wav", "/tmp/b.aif"};
    // The drop point is handed on in frame coordinates: the view, whose corner is at (10, 10),
    // receives (15, 20) and not (5, 10). The space in the first path checks that names are not
    // split.
    EXPECT_TRUE(rig.window()->drop(paths, 2, 15, 20));
    EXPECT_EQ(target->dropped, (std::vector<std::string>{"/tmp/a kick.wav", "/tmp/b.aif"}));
    EXPECT_EQ(target->dropType, kDropFiles);
    EXPECT_EQ(target->dropPoint, CPoint(15, 20));
    EXPECT_FALSE(rig.window()->drop(paths, 2, 2, 2)) << "nothing under the pointer";
    EXPECT_FALSE(rig.window()->drop(paths, 0, 15, 20)) << "an empty drop";
    // A plain view refuses drops.
    rig.frame()->addView(new CView(CRect(0, 0, 5, 5)));
    // Here a view does lie under the pointer, so the refusal is its own answer and not a missed
    // hit.
    EXPECT_FALSE(rig.window()->drop(paths, 1, 1, 1));
}

TEST(Frame, EditBracketsAndMouseLoopIdleReachTheHost) {
    KitRig rig;
    // No view has the number 7, so the frame passes on the index it is given without looking for a
    // control.
    rig.frame()->beginEdit(7);
    rig.frame()->endEdit(7);
    ASSERT_EQ(rig.log.calls.size(), 2u);
    EXPECT_EQ(rig.log.calls[0], std::make_pair(int32(audioMasterBeginEdit), int32(7)));
    EXPECT_EQ(rig.log.calls[1], std::make_pair(int32(audioMasterEndEdit), int32(7)));
    // doIdleStuff runs the editor's own idle (which the subclasses extend) and lets script time pass.
    auto* control = new CControl(CRect(0, 0, 5, 5));
    rig.frame()->addView(control);
    // One scripted state is queued, and the idle below must use it up. The control has to be in
    // the frame first, since its idle reaches the editor through there.
    rig.window()->script(kLButton, 1, 1);
    const int before = rig.editor->idles;
    control->doIdleStuff();
    EXPECT_EQ(rig.editor->idles, before + 1);
    EXPECT_EQ(rig.window()->scriptLeft(), 0);
}

TEST(Frame, MouseStateFollowsTheScript) {
    KitRig rig;
    CDrawContext* context = rig.frame()->getDrawContext();
    // The script is a queue whose first entry is the current state. Reading buttons or position
    // does not consume it, so both can be asked in one turn; each doIdleStuff moves on by one.
    // After the second entry the buttons read 0, which is what ends a drag loop.
    rig.window()->script(kLButton | kShift, 3, 4);
    rig.window()->script(kRButton | kControl | kAlt, 5, 6);
    CPoint where;
    EXPECT_EQ(context->getMouseButtons(), kLButton | kShift);
    context->getMouseLocation(where);
    EXPECT_EQ(where, CPoint(3, 4));
    rig.frame()->doIdleStuff();
    EXPECT_EQ(context->getMouseButtons(), kRButton | kControl | kAlt);
    rig.frame()->doIdleStuff();
    EXPECT_EQ(context->getMouseButtons(), 0);
    context->getMouseLocation(where);
    EXPECT_EQ(where, CPoint(5, 6)) << "the pointer stays where the script left it";
}
