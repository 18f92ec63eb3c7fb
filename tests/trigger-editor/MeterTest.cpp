#include <cmath>
#include <vector>

#include "tests/trigger-editor/ControlRig.h"
#include "trigger/editor/CMeterFader.h"
#include "trigger/editor/CZoneMeter.h"

namespace {

constexpr CColor kBar(102, 204, 255);
constexpr CColor kPeakLine(0, 153, 204);
constexpr CColor kGrey(204, 204, 204);

// The editor's fader and zone meter: 15 x 129, decay 0.04, hold 7.
template <typename Meter>
struct MeterStage : ControlRig {
    MeterStage() : ControlRig(40, 180) {
        meter = add(new Meter(CRect(10, 20, 25, 149), &recorder, 9));
        meter->setDecay(0.04f);
        meter->setHold(7);
    }
    void drawOnce() {
        meter->setDirty(true);
        draw();
    }
    CColor at(int x, int y) { return pixel(10 + x, 20 + y); }
    // The first row from the top (inside the frame lines) where column x has colour c, or -1.
    int firstRow(int x, const CColor& c) {
        for (int y = 0; y < 129; ++y)
            if (sameColor(at(x, y), c)) return y;
        return -1;
    }
    Meter* meter;
};

TEST(LevelMeter, LevelIsClampedWhenDrawn) {
    struct Case {
        float level;
        float stored;
        int barTop;  // -1: no bar
    };
    // Bar top = trunc((1 - level) * (H - 7)) + 3 with H = 129.
    const Case cases[] = {{1.3f, 1.0f, 3}, {-0.5f, 0.0f, -1}, {0.5f, 0.5f, 64}};
    // The fresh peak line runs along the bar's top edge, so the bar's own colour starts a row lower.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        MeterStage<CMeterFader> rig;
        rig.meter->setValue(0.0f);
        rig.meter->setLevel(c.level);
        rig.drawOnce();
        EXPECT_EQ(rig.meter->getMeter().level, c.stored);
        EXPECT_EQ(rig.firstRow(3, kBar), c.barTop < 0 ? -1 : c.barTop + 1);
        EXPECT_EQ(rig.firstRow(3, kPeakLine), c.barTop < 0 ? 125 : c.barTop);
    }
}

TEST(LevelMeter, PeakHoldsSevenDrawingsThenFallsToZeroInTwenty) {
    MeterStage<CZoneMeter> rig;
    rig.meter->setLevel(0.8f);
    rig.drawOnce();
    // Peak line row = trunc((1 - peak) * 122) + 3.
    const int heldRow = static_cast<int>((1.0f - 0.8f) * 122.0f) + 3;
    EXPECT_EQ(rig.firstRow(5, kPeakLine), heldRow);
    rig.drawOnce();  // no new level: it stays 0.8
    EXPECT_FLOAT_EQ(rig.meter->getMeter().peak, 0.8f);

    MeterStage<CZoneMeter> falling;
    falling.meter->setLevel(0.8f);
    falling.drawOnce();
    falling.meter->setLevel(0.0f);
    for (int i = 1; i <= 7; ++i) {
        falling.drawOnce();
        ASSERT_FLOAT_EQ(falling.meter->getMeter().peak, 0.8f) << "hold drawing " << i;
    }
    std::vector<float> peaks;
    for (int i = 1; i <= 20; ++i) {
        falling.drawOnce();
        peaks.push_back(falling.meter->getMeter().peak);
    }
    EXPECT_NEAR(peaks[0], 0.76f, 1e-6);
    EXPECT_GT(peaks[18], 0.0f) << "still above 0 on the 19th falling drawing";
    EXPECT_NEAR(peaks[19], 0.0f, 1e-6);
    EXPECT_EQ(falling.firstRow(5, kPeakLine), 125) << "the peak line sits on the bottom";
    EXPECT_EQ(falling.firstRow(5, kBar), -1);
}

// The rows of column x drawn in the markers' full colour: where their lines end (or run, when flat).
std::vector<int> markerRows(MeterStage<CZoneMeter>& rig, int x) {
    std::vector<int> rows;
    for (int y = 0; y < 129; ++y)
        if (sameColor(rig.at(x, y), CColor(51, 51, 51))) rows.push_back(y);
    return rows;
}

TEST(ZoneMeter, CrossfadeTurnsFlatMarkersIntoRamps) {
    // Splits 0.75 and 0.25; a value v sits on row trunc((1 - v) * (h - 1)) + 3 with h = 122.
    const auto row = [](float v) { return static_cast<int>((1.0f - v) * 121.0f) + 3; };
    struct Case {
        float crossfade;
        std::vector<int> leftEnds, rightEnds;
    };
    const Case cases[] = {
        {0.0f, {row(0.75f), row(0.25f)}, {row(0.75f), row(0.25f)}},
        // Marker 0 runs from the top to halfway to split 1; marker 1 from there to the bottom.
        {1.0f, {row(1.0f), row(0.5f)}, {row(0.5f), row(0.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crossfade);
        MeterStage<CZoneMeter> rig;
        rig.meter->splitCount = 2;
        rig.meter->splits[0] = 0.75f;
        rig.meter->splits[1] = 0.25f;
        rig.meter->crossfade = c.crossfade;
        rig.drawOnce();
        EXPECT_EQ(markerRows(rig, 0), c.leftEnds);
        EXPECT_EQ(markerRows(rig, 14), c.rightEnds);
        if (c.crossfade == 0.0f) {
            for (int x = 0; x < 15; ++x) EXPECT_TRUE(sameColor(rig.at(x, row(0.75f)), CColor(51, 51, 51))) << x;
        }
    }
}

TEST(ZoneMeter, OnlyZonesOfAtLeastATenthCarryANumber) {
    // One split: zone 1 above it, zone 2 below. The number of zone 1 would sit at
    // y = trunc((1 - middle) * 123) + 1 ... + 7, well above the marker's disc.
    struct Case {
        float split;
        int fromRow, toRow;  // rows of zone 1's number that no marker reaches
        bool numbered;
    };
    const Case cases[] = {{0.95f, 4, 7, false}, {0.85f, 10, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.split);
        MeterStage<CZoneMeter> rig;
        rig.meter->splitCount = 1;
        rig.meter->splits[0] = c.split;
        rig.drawOnce();
        int marked = 0;
        for (int y = c.fromRow; y < c.toRow; ++y)
            for (int x = 2; x < 13; ++x) marked += !sameColor(rig.at(x, y), kGrey);
        EXPECT_EQ(marked > 0, c.numbered);
        // Zone 2 (below the split) is always large enough: its number is drawn.
        const int y2 = static_cast<int>((1.0f - c.split / 2.0f) * 123.0f);
        int zone2 = 0;
        for (int y = y2 + 1; y < y2 + 8; ++y)
            for (int x = 2; x < 13; ++x) zone2 += !sameColor(rig.at(x, y), kGrey);
        EXPECT_GT(zone2, 0);
    }
}

// Presses at the height of value pressAt, then moves the pointer to each of rows in turn.
void dragMarker(MeterStage<CZoneMeter>& rig, int pressRow, const std::vector<int>& rows) {
    for (int y : rows) rig.script(kLButton, 17, y);
    CPoint where(17, pressRow);
    rig.meter->mouse(rig.frame()->getDrawContext(), where);
}

TEST(ZoneMeter, MarkersKeepTheirDistanceAndStayInRange) {
    struct Case {
        const char* name;
        int pressRow;  // frame row of the press (view top 20, travel 123)
        int dragTo;
        float expect[3];
    };
    // Press row for a split s: 20 + 3 + (1 - s) * 123.
    const Case cases[] = {
        {"middle marker pushed up", 20 + 3 + 61, -200, {0.7f, 0.68f, 0.3f}},
        {"middle marker pushed down", 20 + 3 + 61, 400, {0.7f, 0.32f, 0.3f}},
        {"top marker pushed above the scale", 20 + 3 + 37, -200, {1.0f, 0.5f, 0.3f}},
        {"bottom marker pushed below the scale", 20 + 3 + 86, 400, {0.7f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterStage<CZoneMeter> rig;
        rig.meter->splitCount = 3;
        rig.meter->splits[0] = 0.7f;
        rig.meter->splits[1] = 0.5f;
        rig.meter->splits[2] = 0.3f;
        dragMarker(rig, c.pressRow, {c.pressRow, c.dragTo, c.dragTo});
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rig.meter->splits[i], c.expect[i], 1e-6) << i;
        EXPECT_EQ(rig.meter->dragIndex, -1);
        ASSERT_FALSE(rig.recorder.values.empty());
        EXPECT_EQ(rig.editor.edits, (std::vector<std::string>{"begin 9", "end 9"}));
    }
}

TEST(ZoneMeter, ClickHalfwayBetweenMarkersGrabsTheUpperOne) {
    // View height 130: travel 124, so the press at top + 3 + 62 is exactly 0.5.
    struct Case {
        int offset;
        int grabbed;
    };
    const Case cases[] = {{62, 0}, {61, 0}, {63, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        ControlRig rig(40, 180);
        CZoneMeter* meter = rig.add(new CZoneMeter(CRect(10, 20, 25, 150), &rig.recorder, 0));
        meter->splitCount = 2;
        meter->splits[0] = 0.75f;
        meter->splits[1] = 0.25f;
        std::vector<int> during;
        rig.editor.onIdle = [&] { during.push_back(meter->dragIndex); };
        const int y = 20 + 3 + c.offset;
        rig.script(kLButton, 17, y);
        CPoint where(17, y);
        meter->mouse(rig.frame()->getDrawContext(), where);
        ASSERT_EQ(during, std::vector<int>{c.grabbed});
        EXPECT_NE(meter->splits[c.grabbed], c.grabbed == 0 ? 0.75f : 0.25f) << "the grabbed marker moved";
        EXPECT_EQ(meter->splits[1 - c.grabbed], c.grabbed == 0 ? 0.25f : 0.75f) << "the other stayed";
    }
}

TEST(MeterFader, PressJumpsToThePointerAndShiftDragsFinely) {
    MeterStage<CMeterFader> rig;
    rig.meter->setValue(0.2f);
    // Travel 123 from the origin at top + 2 (frame row 22): row 22 is 1.0, row 145 is 0.0.
    const int half = 22 + 123 / 2;
    rig.script(kLButton, 17, half);
    rig.script(kLButton | kShift, 17, half);
    rig.script(kLButton | kShift, 17, 22);
    rig.script(kLButton | kShift, 17, 22);
    CPoint where(17, half);
    rig.meter->mouse(rig.frame()->getDrawContext(), where);
    const float atHalf = 1.0f - 61.0f / 123.0f;
    ASSERT_EQ(rig.recorder.values.size(), 2u);
    EXPECT_FLOAT_EQ(rig.recorder.values[0], atHalf);
    // With Shift from atHalf, the pointer at the top (1.0) moves it a tenth of the way there.
    EXPECT_FLOAT_EQ(rig.recorder.values[1], atHalf + (1.0f - atHalf) / 10.0f);
    EXPECT_EQ(rig.editor.edits, (std::vector<std::string>{"begin 9", "end 9"}));
}

}  // namespace
