// The value knob: its texts, its pointer and its drag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "controls/CValueKnob.h"
#include "tests/kit/KitRig.h"

using kittest::KitRig;

namespace {

// A face with a distinct colour in every row, so the row it is drawn from shows.
CBitmap* makeFace() {
    auto* face = new CBitmap(37, 39);
    for (int y = 0; y < 39; ++y)
        for (int x = 0; x < 37; ++x) face->pixels()[y * 37 + x] = CColor(230, 230, 200 + y).packed();
    return face;
}

struct KnobBench : KitRig {
    CValueKnob* knob;
    explicit KnobBench(int x = 20, int y = 30) : KitRig(120, 200) {
        CBitmap* face = makeFace();
        knob = new CValueKnob(CRect(x, y, x + 37, y + 39), &listener, 3, 100, face, CPoint(), &effect);
        face->forget();
        frame()->addView(knob);
    }
    // The knob's 37 x 37 pixels as drawn in the window.
    std::vector<std::uint32_t> picture() {
        editor->idle();
        std::vector<std::uint32_t> out;
        const CRect r = knob->getViewSize();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(pixel(x, y).packed());
        return out;
    }
    void drag(int buttons, int fromY, int toY, int steps) {
        std::vector<std::array<int, 3>> script;
        // Pressed on the knob; only the vertical movement counts, so it may leave the knob.
        // The last position is held for one more turn before the release, as a real mouse is polled.
        for (int i = 0; i <= steps; ++i) script.push_back({buttons, 30, 40 + (toY - fromY) * i / steps});
        script.push_back(script.back());
        press(script);
    }
};

}  // namespace

TEST(ValueKnob, CoversThirtySevenSquarePixelsShowingTheFaceFromRowTwo) {
    KnobBench rig;
    EXPECT_EQ(rig.knob->getViewSize(), CRect(20, 30, 57, 67));
    rig.knob->inactive = true;
    rig.editor->idle();
    EXPECT_EQ(rig.pixel(20, 30), CColor(230, 230, 202));
    EXPECT_EQ(rig.pixel(56, 66), CColor(230, 230, 238));
    EXPECT_EQ(rig.pixel(30, 67), CColor(255, 255, 255)) << "below the shortened rectangle";
    // Inactive: nothing but the face, whatever the value and texts.
    const auto face = rig.picture();
    rig.knob->setValue(0.8f);
    rig.effect.display = "12.34";
    EXPECT_EQ(rig.picture(), face);
}

TEST(ValueKnob, TextsAreCutToFiveAndFourCharacters) {
    struct Case {
        const char* display;
        const char* label;
        const char* sameAsDisplay;
        const char* sameAsLabel;
        bool cut;
    };
    const Case cases[] = {
        {"123456", "abcdef", "12345", "abcd", true},
        {"-12.50", "Hertz", "-12.5", "Hert", true},
        {"0.5", "dB", "0.5", "dB", false},
    };
    for (const Case& c : cases) {
        KnobBench rig;
        rig.effect.display = c.display;
        rig.effect.label = c.label;
        const auto given = rig.picture();
        rig.effect.display = c.sameAsDisplay;
        rig.effect.label = c.sameAsLabel;
        rig.knob->setDirty(true);
        EXPECT_EQ(rig.picture(), given) << c.display << " / " << c.label;
        if (!c.cut) {
            // A unit of up to four characters shows whole: one character less looks different.
            rig.effect.label = "d";
            rig.knob->setDirty(true);
            EXPECT_NE(rig.picture(), given);
        }
    }
}

TEST(ValueKnob, PointerRunsOnARadiusOfThirteenFromLowerLeftOverTopToLowerRight) {
    struct Case {
        float value;
        float x, y;  // pointer centre in knob pixels
    };
    const double s = 13.0 * std::sqrt(0.5);
    const Case cases[] = {
        {0.5f, 18.5f, 3.0f},
        {0.0f, static_cast<float>(18.5 - s), static_cast<float>(16.0 + s)},
        {1.0f, static_cast<float>(18.5 + s), static_cast<float>(16.0 + s)},
    };
    for (const Case& c : cases) {
        KnobBench rig;
        rig.effect.display = "";
        rig.effect.label = "";
        rig.knob->setValue(c.value);
        rig.editor->idle();
        const int px = 20 + static_cast<int>(c.x), py = 30 + static_cast<int>(c.y);
        EXPECT_EQ(rig.pixel(px, py), CColor(51, 51, 51, 255)) << c.value;
        // Exactly one dark blob: nothing dark far from the pointer.
        for (int y = 30; y < 67; ++y)
            for (int x = 20; x < 57; ++x) {
                if (rig.pixel(x, y) == CColor(51, 51, 51)) {
                    EXPECT_LE(std::hypot(x + 0.5 - (20 + c.x), y + 0.5 - (30 + c.y)), 2.5) << c.value;
                }
            }
    }
}

TEST(ValueKnob, DragCoversTheRangeInNinetyFivePixelsAndIsFinerWithShiftAndAlt) {
    struct Case {
        int buttons;
        float start;
        int pixels;  // upwards
        float end;
    };
    const Case cases[] = {
        {kLButton, 0.0f, 95, 1.0f},
        {kLButton, 0.5f, -19, 0.3f},
        {kLButton | kShift, 0.0f, 95, 0.1f},
        {kLButton | kAlt, 0.0f, 95, 0.01f},
        {kLButton | kAlt | kShift, 0.0f, 95, 0.01f},        // Alt wins
        {kLButton | kControl | kShift, 0.0f, 95, 0.1f},     // no restore: a fine drag
        {kLButton, 0.0f, 200, 1.0f},                       // held at the end of the range
        {kLButton, std::nanf(""), 19, 0.2f},               // a value a host sent that is not a number
    };
    for (const Case& c : cases) {
        KnobBench rig;
        rig.knob->setValue(c.start);
        rig.drag(c.buttons, 150, 150 - c.pixels, 10);
        EXPECT_NEAR(rig.knob->getValue(), c.end, 1e-5f) << c.buttons << " " << c.pixels;
        EXPECT_FALSE(rig.knob->isDragging());
        ASSERT_FALSE(rig.listener.reports.empty());
        EXPECT_NEAR(rig.listener.reports.back().second, c.end, 1e-5f);
        ASSERT_GE(rig.log.calls.size(), 2u);
        EXPECT_EQ(rig.log.calls.front(), std::make_pair(int32(audioMasterBeginEdit), int32(3)));
        EXPECT_EQ(rig.log.calls.back(), std::make_pair(int32(audioMasterEndEdit), int32(3)));
        EXPECT_EQ(rig.frame()->getFocusView(), rig.knob);
    }
}

TEST(ValueKnob, StaysAtTheEndAndReportsOnlyChanges) {
    KnobBench rig;
    // 200 pixels up and then 50 further: the value reaches 1 and is not reported again.
    rig.drag(kLButton, 190, -60, 25);
    EXPECT_EQ(rig.knob->getValue(), 1.0f);
    int atOne = 0;
    for (const auto& r : rig.listener.reports) atOne += r.second == 1.0f;
    EXPECT_EQ(atOne, 1);
    // Coming back down 19 pixels moves it at once, no dead travel beyond the end.
    rig.listener.reports.clear();
    rig.drag(kLButton, 100, 119, 1);
    EXPECT_NEAR(rig.knob->getValue(), 0.8f, 1e-5f);
}

TEST(ValueKnob, ControlClickRestoresTheDefaultWithoutAnEditBracket) {
    KnobBench rig;
    rig.knob->setDefaultValue(0.25f);
    rig.knob->setValue(0.9f);
    rig.press({{kLButton | kControl, 30, 40}});
    EXPECT_EQ(rig.knob->getValue(), 0.25f);
    EXPECT_EQ(rig.listener.reports.size(), 1u);
    EXPECT_TRUE(rig.log.calls.empty());
    // Already at the default: nothing to tell.
    rig.press({{kLButton | kControl, 30, 40}});
    EXPECT_EQ(rig.listener.reports.size(), 1u);
}

TEST(ValueKnob, IgnoresOtherButtonsAndADisabledMouse) {
    KnobBench rig;
    rig.knob->setValue(0.5f);
    rig.drag(kRButton, 150, 100, 5);
    rig.knob->setMouseEnabled(false);
    CPoint where(30, 40);
    rig.knob->mouse(rig.frame()->getDrawContext(), where);
    EXPECT_EQ(rig.knob->getValue(), 0.5f);
    EXPECT_TRUE(rig.listener.reports.empty());
    EXPECT_TRUE(rig.log.calls.empty());
}

TEST(ValueKnob, DrawsALargerPointerWhileDragging) {
    KnobBench rig;
    rig.effect.display = "";
    rig.effect.label = "";
    rig.knob->setValue(0.5f);
    auto darkPixels = [&rig] {
        kittest::Canvas canvas(120, 200);
        rig.knob->draw(&canvas.context);
        int n = 0;
        for (std::uint32_t p : canvas.pixels) n += CColor::fromPacked(p) == CColor(51, 51, 51);
        return n;
    };
    const int still = darkPixels();
    struct Peek : CControlListener {
        std::function<int()> count;
        CValueKnob* knob;
        std::vector<std::pair<bool, int>> seen;
        void valueChanged(CDrawContext*, CControl*) override { seen.push_back({knob->isDragging(), count()}); }
    } peek;
    peek.count = darkPixels;
    peek.knob = rig.knob;
    rig.knob->setListener(&peek);
    rig.drag(kLButton, 150, 149, 1);
    ASSERT_EQ(peek.seen.size(), 1u);
    EXPECT_TRUE(peek.seen[0].first);
    const int after = darkPixels();
    EXPECT_GT(peek.seen[0].second, after) << "radius 3 while dragging, 2.5 otherwise";
    EXPECT_GT(peek.seen[0].second, still);
}
