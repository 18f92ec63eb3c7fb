#include <cstring>
#include <vector>

#include "host/AudioEffect.h"
#include "kit/CBitmap.h"
#include "tests/trigger-editor/ControlRig.h"
#include "trigger/editor/CModeMenu.h"
#include "trigger/editor/CSlotSelector.h"
#include "trigger/editor/CTextDisplay.h"
#include "trigger/editor/CTrackSlider.h"

namespace {

constexpr CColor kGrey(204, 204, 204);
constexpr CColor kFrameGrey(153, 153, 153);

// A slider at the editor's size (19 x 143, travel 115) without a plug-in or track.
struct SliderStage : ControlRig {
    SliderStage() : ControlRig(60, 200) {
        slider = add(new CTrackSlider(CRect(9, 35, 28, 178), &recorder, 0, 121, nullptr, CPoint(), nullptr));
        slider->setDefaultValue(0.3f);
        slider->setValue(0.8f);
    }
    CTrackSlider* slider;
};

TEST(TrackSlider, ControlClickRestoresTheDefaultWithoutAnEditBracket) {
    SliderStage rig;
    rig.script(kLButton | kControl, 18, 100);
    CPoint where(18, 100);
    rig.slider->mouse(rig.frame()->getDrawContext(), where);
    EXPECT_FLOAT_EQ(rig.slider->getValue(), 0.3f);
    EXPECT_EQ(rig.recorder.values, std::vector<float>{0.3f});
    EXPECT_TRUE(rig.editor.edits.empty());

    // With Shift as well it is a drag, bracketed.
    SliderStage fine;
    fine.script(kLButton | kControl | kShift, 18, 100);
    CPoint at(18, 100);
    fine.slider->mouse(fine.frame()->getDrawContext(), at);
    EXPECT_EQ(fine.editor.edits, (std::vector<std::string>{"begin 0", "end 0"}));
}

TEST(TrackSlider, DragsBeyondTheEndsStayAtZeroAndOne) {
    struct Case {
        int to;
        float value;
    };
    // Origin at top + 2 (row 37); travel 115: row 37 is 1, row 152 is 0.
    const Case cases[] = {{-300, 1.0f}, {37, 1.0f}, {152, 0.0f}, {600, 0.0f}, {37 + 23, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        SliderStage rig;
        rig.slider->setValue(0.5f);
        for (int y : {100, c.to, c.to}) rig.script(kLButton, 18, y);
        CPoint where(18, 100);
        rig.slider->mouse(rig.frame()->getDrawContext(), where);
        EXPECT_FLOAT_EQ(rig.slider->getValue(), c.value);
        for (float v : rig.recorder.values) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
        EXPECT_EQ(rig.editor.edits, (std::vector<std::string>{"begin 0", "end 0"}));
    }
}

// The editor's selector: 15 x 136, so cells are 15 pixels apart ((H - 1) / 9) and clicks count in
// steps of H / 9 = 15.
struct SelectorStage : ControlRig {
    SelectorStage() : ControlRig(200, 200) { selector = add(new CSlotSelector(CRect(160, 35, 175, 171), &recorder, 11)); }
    CColor at(int x, int y) { return pixel(160 + x, 35 + y); }
    CSlotSelector* selector;
};

TEST(SlotSelector, ClickBelowTheLastCellSelectsIt) {
    struct Case {
        int cells;
        int y;  // row within the view
        float value;
    };
    const Case cases[] = {{3, 130, 0.25f}, {3, 31, 0.25f}, {3, 29, 0.125f}, {3, 0, 0.0f}, {9, 135, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cells << " cells, row " << c.y);
        SelectorStage rig;
        rig.selector->cellCount = static_cast<std::int16_t>(c.cells);
        rig.script(kLButton, 167, 35 + c.y);
        CPoint where(167, 35 + c.y);
        rig.selector->mouse(rig.frame()->getDrawContext(), where);
        EXPECT_EQ(rig.recorder.values, std::vector<float>{c.value});
        EXPECT_EQ(rig.editor.edits, (std::vector<std::string>{"begin 11", "end 11"}));
    }
}

TEST(SlotSelector, SelectedCellIsDrawnPressedInBlue) {
    SelectorStage rig;
    rig.selector->cellCount = 9;
    rig.selector->setValue(1.0f);
    rig.draw();
    // Cell k spans rows k * 135 / 9 .. (k + 1) * 135 / 9: 15 rows each.
    const auto blueIn = [&](int k) {
        int blue = 0;
        for (int y = k * 15 + 1; y < k * 15 + 15; ++y)
            for (int x = 2; x < 14; ++x) {
                const CColor c = rig.at(x, y);
                blue += c.blue > c.red + 40;
            }
        return blue;
    };
    EXPECT_GT(blueIn(8), 0) << "a blue 9";
    for (int k = 0; k < 8; ++k) EXPECT_EQ(blueIn(k), 0) << k;
    // The other cells are outlined (their left edge at column 1), the ninth is not, and no closing
    // line runs under it.
    EXPECT_TRUE(sameColor(rig.at(1, 7), kFrameGrey));
    EXPECT_TRUE(sameColor(rig.at(1, 8 * 15 + 7), kGrey));
    EXPECT_TRUE(sameColor(rig.at(7, 135), kGrey));
    EXPECT_TRUE(sameColor(rig.at(0, 8 * 15 + 7), kFrameGrey)) << "grey left edge: it looks pressed";

    // Another selection closes the column with a line under the last cell.
    rig.selector->setValue(0.0f);
    rig.selector->setDirty(true);
    rig.draw();
    EXPECT_TRUE(sameColor(rig.at(7, 135), kFrameGrey));
}

const char* const kModes[] = {"dynamic", "sequence", "random", "stack", "dynastack", "manual"};

std::vector<std::uint32_t> menuPicture(float value) {
    ControlRig rig(100, 40);
    CModeMenu* menu = rig.add(new CModeMenu(CRect(10, 10, 70, 25), &rig.recorder, 18, kModes, 6));
    menu->setValue(value);
    rig.draw();
    std::vector<std::uint32_t> pixels;
    for (int y = 9; y < 27; ++y)
        for (int x = 9; x < 72; ++x) pixels.push_back(rig.pixel(x, y).packed());
    return pixels;
}

TEST(ModeMenu, ShowsTheEntryTheValueTruncatesTo) {
    // 0.59 * 5 = 2.95: "random", as 0.4 is; 0.6 is "stack".
    EXPECT_EQ(menuPicture(0.59f), menuPicture(0.4f));
    EXPECT_NE(menuPicture(0.59f), menuPicture(0.6f));
    EXPECT_EQ(menuPicture(1.7f), menuPicture(1.0f)) << "clamped";
    CModeMenu menu(CRect(0, 0, 60, 15), nullptr, 18, kModes, 6);
    EXPECT_EQ(menu.getEntryCount(), 6);
    EXPECT_STREQ(menu.getEntryText(2), "random");
}

// The columns holding text of a 60-pixel menu at x 10 drawn over a background of its own colour.
std::vector<int> inkedColumns(float value, int textWidth) {
    ControlRig rig(100, 40);
    CModeMenu* menu = rig.add(new CModeMenu(CRect(10, 10, 70, 25), &rig.recorder, 18, kModes, 6));
    menu->setTextWidth(textWidth);
    menu->setValue(value);
    rig.draw();
    std::vector<int> columns;
    for (int x = 10; x <= 70; ++x)
        for (int y = 10; y < 25; ++y)
            if (!sameColor(rig.pixel(x, y), kGrey)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST(ModeMenu, EveryEntryFitsTheColumnsLeftToItsText) {
    // "dynastack" is 60 pixels wide in the bold font: the menu draws all its entries a size
    // smaller, inside the 58 columns the editor's crossfade knob leaves it, a pixel clear of both ends.
    for (int k = 0; k < 6; ++k) {
        const std::vector<int> ink = inkedColumns(static_cast<float>(k) / 5.0f, 58);
        ASSERT_FALSE(ink.empty()) << kModes[k];
        EXPECT_GE(ink.front(), 11) << kModes[k];
        EXPECT_LE(ink.back(), 66) << kModes[k];
    }
    // Without a limit the whole rectangle is the text's.
    const std::vector<int> whole = inkedColumns(0.8f, 0);
    EXPECT_GE(whole.front(), 11);
    EXPECT_LE(whole.back(), 68);
}

TEST(TextDisplay, RightAlignedWithABorderOfItsBackColour) {
    ControlRig rig(480, 40);
    CTextDisplay* display = rig.add(new CTextDisplay(CRect(205, 9, 450, 20)));
    std::strcpy(display->text, "kick.wav");
    rig.draw();
    for (int x = 204; x < 450; ++x) EXPECT_TRUE(sameColor(rig.pixel(x, 8), kGrey)) << "top border at " << x;
    for (int y = 8; y < 20; ++y) EXPECT_TRUE(sameColor(rig.pixel(204, y), kGrey)) << "left border at " << y;
    EXPECT_TRUE(sameColor(rig.pixel(203, 12), kBlackCColor)) << "nothing beyond the border";
    int leftmost = 1000, rightmost = -1;
    for (int y = 9; y < 20; ++y)
        for (int x = 205; x < 450; ++x) {
            const CColor c = rig.pixel(x, y);
            if (sameColor(c, kGrey)) continue;
            EXPECT_TRUE(c.red == c.green && c.green == c.blue && c.red < 204) << "grey text";
            if (x < leftmost) leftmost = x;
            if (x > rightmost) rightmost = x;
        }
    EXPECT_GE(rightmost, 440);
    EXPECT_GT(leftmost, 380);

    // Setters mark the display dirty only for a change.
    display->setDirty(false);
    display->setHoriAlign(2);
    display->setBackColor(kGrey);
    EXPECT_FALSE(display->isDirty());
    display->setHoriAlign(0);
    EXPECT_TRUE(display->isDirty());
}

}  // namespace
