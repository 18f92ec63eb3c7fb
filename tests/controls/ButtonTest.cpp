// Text buttons and toggles: their reports and their look.
#include <gtest/gtest.h>

#include "controls/CTextButton.h"
#include "tests/kit/KitRig.h"

using kittest::KitRig;

namespace {

// The rectangle is half-open: column r.right and row r.bottom are not counted. Only an exact match
// adds 1, so a blended shade counts for nothing.
int countColour(KitRig& rig, const CRect& r, CColor c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += rig.pixel(x, y) == c;
    return n;
}

}  // namespace

TEST(TextButton, ReportsOneOnPressAndZeroOnRelease) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> script;
        int idlesWhileHeld;
    };
    // idlesWhileHeld equals the number of leading script entries that hold the left button alone:
    // three in the first case, although the third, at 50, 50, lies below the 14 pixel high button.
    // Leaving the button therefore does not end the press, but a second button or Shift does, even
    // when the left button alone comes back afterwards.
    const Case cases[] = {
        {"held for three turns", {{kLButton, 5, 5}, {kLButton, 5, 5}, {kLButton, 50, 50}, {0, 5, 5}}, 3},
        {"another button joins: released", {{kLButton, 5, 5}, {kLButton | kRButton, 5, 5}, {kLButton, 5, 5}}, 1},
        {"Shift comes down: released", {{kLButton, 5, 5}, {kLButton | kShift, 5, 5}}, 1},
        {"a click", {{kLButton, 5, 5}}, 1},
    };
    for (const Case& c : cases) {
        KitRig rig;
        auto* button = new CTextButton(CRect(0, 0, 60, 14), &rig.listener, 9999, "load smp");
        rig.frame()->addView(button);
        // Taken as a difference, so that turns before the press do not count.
        const int before = rig.editor->idles;
        rig.press(c.script);
        ASSERT_EQ(rig.listener.reports.size(), 2u) << c.what;
        EXPECT_EQ(rig.listener.reports[0].second, 1.0f) << c.what;
        EXPECT_EQ(rig.listener.reports[1].second, 0.0f) << c.what;
        EXPECT_EQ(rig.editor->idles - before, c.idlesWhileHeld) << c.what;
        EXPECT_TRUE(rig.log.calls.empty()) << "no edit bracket";
    }
}

TEST(TextButton, IgnoresPressesWithoutTheLeftButtonAndWhenDisabled) {
    KitRig rig;
    auto* button = new CTextButton(CRect(0, 0, 60, 14), &rig.listener, 9999, "next");
    rig.frame()->addView(button);
    rig.press({{kRButton, 5, 5}});
    button->setMouseEnabled(false);
    CPoint where(5, 5);
    // The left button is scripted as down and mouse() is called directly, so that being disabled
    // is the only reason left for the silence.
    rig.window()->script(kLButton, 5, 5);
    button->mouse(rig.frame()->getDrawContext(), where);
    EXPECT_TRUE(rig.listener.reports.empty());
}

TEST(TextButton, IsBlueWhilePressedOnItsGreyFill) {
    KitRig rig;
    auto* button = new CTextButton(CRect(10, 10, 80, 30), &rig.listener, 9999, "randomize");
    rig.frame()->addView(button);
    // Leaves out the outline on all four sides: it starts one past column and row 10, and its open
    // end stops before column 80 and row 30.
    const CRect inside(11, 11, 80, 30);
    const CColor grey(204, 204, 204), blue(0, 153, 204), dark(51, 51, 51);
    for (float value : {0.0f, 0.49f, 0.5f, 1.0f, 7.0f, -3.0f}) {
        button->setValue(value);
        rig.editor->idle();
        const bool on = value >= 0.5f;
        // The text colour switches at 0.5 inclusive: 0.49 is dark, 0.5 is blue. A few pixels are
        // enough to show that there is text, while the other colour must be absent altogether.
        EXPECT_GT(countColour(rig, inside, on ? blue : dark), 5) << value;
        EXPECT_EQ(countColour(rig, inside, on ? dark : blue), 0) << value;
        EXPECT_GT(countColour(rig, inside, grey), 300) << value;
        EXPECT_GE(button->getValue(), 0.0f);
        EXPECT_LE(button->getValue(), 1.0f) << "the value is clamped when drawn";
    }
    // The outline runs through the corners in the fill colour.
    EXPECT_EQ(rig.pixel(10, 10), grey);
    EXPECT_EQ(rig.pixel(80, 30), grey);
    EXPECT_EQ(rig.pixel(81, 31), CColor(255, 255, 255));
}

TEST(TextButton, KeepsUpTo255CharactersOfItsText) {
    std::string longText(300, 'x');
    CTextButton button(CRect(0, 0, 10, 10), nullptr, 0, longText.c_str());
    EXPECT_EQ(std::string(button.getText()), std::string(255, 'x'));
    CTextButton none(CRect(0, 0, 10, 10), nullptr, 0, nullptr);
    EXPECT_STREQ(none.getText(), "");
}

TEST(TextToggle, FlipsOnEachClickAndReportsAtOnce) {
    struct Case {
        float before;
        float after;
    };
    // 0.7 goes to 1 and not to 0, so the flip does not split at 0.5 as the text button's colours
    // do; 1.5, above the range, goes to 0 just as 1 does.
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.7f, 1.0f}, {1.5f, 0.0f}};
    for (const Case& c : cases) {
        KitRig rig;
        auto* toggle = new CTextToggle(CRect(0, 0, 70, 14), &rig.listener, 5, "check filter");
        rig.frame()->addView(toggle);
        toggle->setValue(c.before);
        const int before = rig.editor->idles;
        // Held for a long time: the toggle neither waits for the release nor reports it.
        rig.press({{kLButton, 5, 5}, {kLButton, 5, 5}, {kLButton, 5, 5}});
        ASSERT_EQ(rig.listener.reports.size(), 1u) << c.before;
        EXPECT_EQ(rig.listener.reports[0].second, c.after) << c.before;
        EXPECT_EQ(rig.editor->idles - before, 1);
        EXPECT_TRUE(rig.log.calls.empty());
    }
}
