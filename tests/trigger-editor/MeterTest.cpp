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
struct MeterStage : ControlStage {
    MeterStage() : ControlStage(40, 180) {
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
        MeterStage<CMeterFader> stage;
        stage.meter->setValue(0.0f);
        stage.meter->setLevel(c.level);
        stage.drawOnce();
        EXPECT_EQ(stage.meter->getMeter().level, c.stored);
        EXPECT_EQ(stage.firstRow(3, kBar), c.barTop < 0 ? -1 : c.barTop + 1);
        EXPECT_EQ(stage.firstRow(3, kPeakLine), c.barTop < 0 ? 125 : c.barTop);
    }
}

TEST(LevelMeter, PeakHoldsSevenDrawingsThenFallsToZeroInTwenty) {
    MeterStage<CZoneMeter> stage;
    stage.meter->setLevel(0.8f);
    stage.drawOnce();
    // Peak line row = trunc((1 - peak) * 122) + 3.
    const int heldRow = static_cast<int>((1.0f - 0.8f) * 122.0f) + 3;
    EXPECT_EQ(stage.firstRow(5, kPeakLine), heldRow);
    stage.drawOnce();  // no new level: it stays 0.8
    EXPECT_FLOAT_EQ(stage.meter->getMeter().peak, 0.8f);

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
std::vector<int> markerRows(MeterStage<CZoneMeter>& stage, int x) {
    std::vector<int> rows;
    for (int y = 0; y < 129; ++y)
        if (sameColor(stage.at(x, y), CColor(51, 51, 51))) rows.push_back(y);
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
        MeterStage<CZoneMeter> stage;
        stage.meter->splitCount = 2;
        stage.meter->splits[0] = 0.75f;
        stage.meter->splits[1] = 0.25f;
        stage.meter->crossfade = c.crossfade;
        stage.drawOnce();
        EXPECT_EQ(markerRows(stage, 0), c.leftEnds);
        EXPECT_EQ(markerRows(stage, 14), c.rightEnds);
        if (c.crossfade == 0.0f) {
            for (int x = 0; x < 15; ++x) EXPECT_TRUE(sameColor(stage.at(x, row(0.75f)), CColor(51, 51, 51))) << x;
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
        MeterStage<CZoneMeter> stage;
        stage.meter->splitCount = 1;
        stage.meter->splits[0] = c.split;
        stage.drawOnce();
        int marked = 0;
        for (int y = c.fromRow; y < c.toRow; ++y)
            for (int x = 2; x < 13; ++x) marked += !sameColor(stage.at(x, y), kGrey);
        EXPECT_EQ(marked > 0, c.numbered);
        // Zone 2 (below the split) is always large enough: its number is drawn.
        const int y2 = static_cast<int>((1.0f - c.split / 2.0f) * 123.0f);
        int zone2 = 0;
        for (int y = y2 + 1; y < y2 + 8; ++y)
            for (int x = 2; x < 13; ++x) zone2 += !sameColor(stage.at(x, y), kGrey);
        EXPECT_GT(zone2, 0);
    }
}

// Presses at the height of value pressAt, then moves the pointer to each of rows in turn.
void dragMarker(MeterStage<CZoneMeter>& stage, int pressRow, const std::vector<int>& rows) {
    for (int y : rows) stage.script(kLButton, 17, y);
    CPoint where(17, pressRow);
    stage.meter->mouse(stage.frame()->getDrawContext(), where);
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
        MeterStage<CZoneMeter> stage;
        stage.meter->splitCount = 3;
        stage.meter->splits[0] = 0.7f;
        stage.meter->splits[1] = 0.5f;
        stage.meter->splits[2] = 0.3f;
        dragMarker(stage, c.pressRow, {c.pressRow, c.dragTo, c.dragTo});
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(stage.meter->splits[i], c.expect[i], 1e-6) << i;
        EXPECT_EQ(stage.meter->dragIndex, -1);
        ASSERT_FALSE(stage.recorder.values.empty());
        EXPECT_EQ(stage.editor.edits, (std::vector<std::string>{"begin 9", "end 9"}));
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
        ControlStage stage(40, 180);
        CZoneMeter* meter = stage.add(new CZoneMeter(CRect(10, 20, 25, 150), &stage.recorder, 0));
        meter->splitCount = 2;
        meter->splits[0] = 0.75f;
        meter->splits[1] = 0.25f;
        std::vector<int> during;
        stage.editor.onIdle = [&] { during.push_back(meter->dragIndex); };
        const int y = 20 + 3 + c.offset;
        stage.script(kLButton, 17, y);
        CPoint where(17, y);
        meter->mouse(stage.frame()->getDrawContext(), where);
        ASSERT_EQ(during, std::vector<int>{c.grabbed});
        EXPECT_NE(meter->splits[c.grabbed], c.grabbed == 0 ? 0.75f : 0.25f) << "the grabbed marker moved";
        EXPECT_EQ(meter->splits[1 - c.grabbed], c.grabbed == 0 ? 0.25f : 0.75f) << "the other stayed";
    }
}

TEST(MeterFader, PressJumpsToThePointerAndShiftDragsFinely) {
    MeterStage<CMeterFader> stage;
    stage.meter->setValue(0.2f);
    // Travel 123 from the origin at top + 2 (frame row 22): row 22 is 1.0, row 145 is 0.0.
    const int half = 22 + 123 / 2;
    stage.script(kLButton, 17, half);
    stage.script(kLButton | kShift, 17, half);
    stage.script(kLButton | kShift, 17, 22);
    stage.script(kLButton | kShift, 17, 22);
    CPoint where(17, half);
    stage.meter->mouse(stage.frame()->getDrawContext(), where);
    const float atHalf = 1.0f - 61.0f / 123.0f;
    ASSERT_EQ(stage.recorder.values.size(), 2u);
    EXPECT_FLOAT_EQ(stage.recorder.values[0], atHalf);
    // With Shift from atHalf, the pointer at the top (1.0) moves it a tenth of the way there.
    EXPECT_FLOAT_EQ(stage.recorder.values[1], atHalf + (1.0f - atHalf) / 10.0f);
    EXPECT_EQ(stage.editor.edits, (std::vector<std::string>{"begin 9", "end 9"}));
}

}  // namespace
