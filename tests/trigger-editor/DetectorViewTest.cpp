// The waveform view's detector view: exact pixels on the headless surface, and the editor showing
// the hits of a track that the plug-in plays while the editor idles.
#include <cmath>
#include <vector>

#include "controls/CTextButton.h"
#include "controls/ControlColors.h"
#include "tests/support/DrumletEditorRig.h"
#include "tests/trigger-editor/ControlRig.h"
#include "trigger/editor/CWaveDisplay.h"
#include "trigger/engine/DetectorHistory.h"
#include "trigger/engine/ParamIndex.h"

namespace {

constexpr int kWidth = 235, kHeight = 130;

struct DetectorStage : ControlRig {
    DetectorStage() : ControlRig(420, 170) {
        view = add(new CWaveDisplay(CRect(180, 30, 415, 160), nullptr));
        view->showDetector(true);
    }
    CColor at(int x, int y) { return pixel(180 + x, 30 + y); }
    CWaveDisplay* view;
};

// Columns of one word each, the newest last, as wide as the view.
std::vector<std::uint32_t> quietColumns() { return std::vector<std::uint32_t>(kWidth, DetectorHistory::pack(0.0f, false, 0.0f, false)); }

}  // namespace

TEST(DetectorView, RowsOfTheDbScale) {
    struct Case {
        float amplitude;
        int row;
    };
    // 0 dB at the top row, -60 dB at the bottom row 129: -20 dB at 129 / 3.
    const Case cases[] = {{1.0f, 0}, {2.0f, 0}, {0.5f, 13}, {0.1f, 43}, {0.01f, 86}, {0.001f, 129},
                          {0.0001f, 129}, {0.0f, 129}, {-1.0f, 129}, {std::nanf(""), 129}};
    for (const Case& c : cases) EXPECT_EQ(CWaveDisplay::rowOf(c.amplitude, kHeight), c.row) << c.amplitude;
}

TEST(DetectorView, LevelLineHitMarkAndHoldBandAtTheirPixels) {
    DetectorStage rig;
    rig.view->triggerLevel = 0.1f;
    std::vector<std::uint32_t> words = quietColumns();
    // A hit at column 200 (35 columns before the newest) peaking at -6 dB, held for four columns,
    // over a detector at -40 dB.
    for (std::uint32_t& w : words) w = DetectorHistory::pack(0.01f, false, 0.0f, false);
    words[200] = DetectorHistory::pack(0.5f, true, 0.5f, true);
    for (int c = 201; c < 204; ++c) words[c] = DetectorHistory::pack(0.2f, false, 0.0f, true);
    rig.view->addDetectorColumns(words.data(), kWidth);
    rig.draw();

    for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(sameColor(rig.at(x, 43), x == 200 ? controls::kHighlight : controls::kDarkText));
        EXPECT_FALSE(sameColor(rig.at(x, 42), controls::kDarkText));
        EXPECT_FALSE(sameColor(rig.at(x, 44), controls::kDarkText));
        const bool held = x >= 200 && x < 204;
        EXPECT_TRUE(sameColor(rig.at(x, 129), x == 200 ? controls::kHighlight : held ? controls::kMeterBar : controls::kFrameGrey));
        // The detector's peak: grey from its row down, background above.
        const int top = x == 200 ? 13 : held ? CWaveDisplay::rowOf(0.2f, kHeight) : 86;
        if (x != 200) {
            EXPECT_TRUE(sameColor(rig.at(x, top), controls::kFrameGrey));
            EXPECT_TRUE(sameColor(rig.at(x, top - 1), controls::kBackground));
        }
    }
    // The mark: from the hit's peak row to the bottom, nothing above.
    EXPECT_TRUE(sameColor(rig.at(200, 13), controls::kHighlight));
    EXPECT_TRUE(sameColor(rig.at(200, 12), controls::kBackground));

    // New columns push the picture to the left.
    const std::vector<std::uint32_t> ten(10, DetectorHistory::pack(0.01f, false, 0.0f, false));
    rig.view->addDetectorColumns(ten.data(), 10);
    rig.draw();
    EXPECT_TRUE(sameColor(rig.at(190, 129), controls::kHighlight));
    EXPECT_FALSE(sameColor(rig.at(200, 129), controls::kHighlight));
}

// A stroke that "Match" refused: a line of the mark's shape in the captions' grey, darker than the
// trace and never taken for a hit's blue; no band of a hold under it.
TEST(DetectorView, ARefusedStrokeIsAGreyLineBesideTheHitsBlueOne) {
    DetectorStage rig;
    rig.view->triggerLevel = 0.05f;
    std::vector<std::uint32_t> words(kWidth, DetectorHistory::pack(0.01f, false, 0.0f, false));
    words[100] = DetectorHistory::pack(0.5f, true, 0.5f, true);
    words[150] = DetectorHistory::pack(0.3f, false, 0.0f, false, 0.3f);
    rig.view->addDetectorColumns(words.data(), kWidth);
    rig.draw();
    const int top = CWaveDisplay::rowOf(0.3f, kHeight);
    const int levelRow = CWaveDisplay::rowOf(0.05f, kHeight);
    for (int y = top; y < kHeight; ++y) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(sameColor(rig.at(150, y), controls::kDimText));
        EXPECT_TRUE(sameColor(rig.at(100, y), controls::kHighlight));
        if (y != levelRow) {
            EXPECT_FALSE(sameColor(rig.at(149, y), controls::kDimText));  // one column wide
        }
    }
    EXPECT_TRUE(sameColor(rig.at(150, top - 1), controls::kBackground));
}

TEST(DetectorView, ADbScaleAndATimeScaleUnderTheTrace) {
    struct Line {
        float db;
        int row;
    };
    // Every 12 dB: -12 dB at 129 / 5, -48 dB at 4 * 129 / 5; none at 0 dB (the top row) or -60 dB.
    const Line lines[] = {{-12.0f, 26}, {-24.0f, 52}, {-36.0f, 77}, {-48.0f, 103}};
    for (const Line& l : lines) EXPECT_EQ(CWaveDisplay::rowOfDb(l.db, kHeight), l.row) << l.db;
    EXPECT_EQ(CWaveDisplay::rowOfDb(0.0f, kHeight), 0);
    EXPECT_EQ(CWaveDisplay::rowOfDb(std::nanf(""), kHeight), kHeight - 1);

    DetectorStage rig;
    rig.view->triggerLevel = 0.0f;  // the line on the bottom row, out of the way
    std::vector<std::uint32_t> words = quietColumns();
    words[120] = DetectorHistory::pack(0.9f, false, 0.0f, false);  // a column over every line
    rig.view->addDetectorColumns(words.data(), kWidth);
    rig.draw();

    for (const Line& l : lines) {
        SCOPED_TRACE(l.db);
        // The line across the view, right of its name, hidden where the trace covers it.
        for (int x = 60; x < kWidth; ++x)
            EXPECT_TRUE(sameColor(rig.at(x, l.row), x == 120 ? controls::kFrameGrey : CWaveDisplay::kScaleLine)) << x;
        EXPECT_TRUE(sameColor(rig.at(100, l.row - 1), controls::kBackground));
        EXPECT_TRUE(sameColor(rig.at(100, l.row + 1), controls::kBackground));
        // Its name in the rows just above it, at the left edge, in the captions' grey.
        int text = 0;
        for (int y = l.row - CWaveDisplay::kScaleTextRows; y < l.row; ++y)
            for (int x = 0; x < 40; ++x) {
                const CColor c = rig.at(x, y);
                if (sameColor(c, controls::kBackground)) continue;
                ++text;
                EXPECT_GE(c.red, controls::kDimText.red) << x << ", " << y;
            }
        EXPECT_GT(text, 20);
    }

    // Ticks along the top every 40 columns (half a second) back from the newest at 234, those of
    // whole seconds twice as long; nothing between them.
    for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(x);
        const int back = kWidth - 1 - x;
        const int rows = back == 0 || back % 40 != 0 ? 0 : back % 80 == 0 ? 6 : 3;
        for (int y = 0; y < rows; ++y) EXPECT_TRUE(sameColor(rig.at(x, y), CWaveDisplay::kScaleLine)) << y;
        if (rows > 0) {
            EXPECT_TRUE(sameColor(rig.at(x, rows), controls::kBackground));
        }
    }
    // "-1 s" and "-2 s" just left of their ticks (at 154 and 74), in the rows of the long ticks.
    for (const int tick : {154, 74}) {
        int text = 0;
        for (int y = 0; y < CWaveDisplay::kScaleTextRows; ++y)
            for (int x = tick - 24; x < tick; ++x) text += !sameColor(rig.at(x, y), controls::kBackground);
        EXPECT_GT(text, 10) << tick;
    }
}

namespace {

// The columns of the editor's waveform view whose bottom row shows a hit mark.
std::vector<int> markedColumns(DrumletEditorRig& rig) {
    const PixelSurface& s = rig.editor->getFrame()->getSurface();
    std::vector<int> columns;
    for (int x = 0; x < kWidth; ++x)
        if (sameColor(CColor::fromPacked(s.pixels[static_cast<std::size_t>(30 + kHeight - 1) * s.width + 180 + x]),
                      controls::kHighlight))
            columns.push_back(x);
    return columns;
}

// Plays seconds of a burst every `spacing` frames, in blocks of 256 with an idle of the editor after each.
void play(DrumletEditorRig& rig, int frames, int spacing) {
    std::vector<float> in(256), out1(256), out2(256);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {out1.data(), out2.data()};
    for (int first = 0; first < frames; first += 256) {
        for (int i = 0; i < 256; ++i) {
            const int t = (first + i) % spacing;
            in[i] = 0.9f * std::exp(-t / 300.0f) * std::sin(0.05f * t);
        }
        rig.vst->processReplacing(inputs, outputs, 256);
        rig.editor->idle();
    }
}

}  // namespace

TEST(DetectorView, TheEditorShowsTheHitsOfAPlayedTrackByToggleAndWithCheckFilter) {
    constexpr int kSpacing = 11025;  // a hit every quarter second: 20 columns of 12.5 ms apart
    for (const bool byFilterListen : {false, true}) {
        SCOPED_TRACE(byFilterListen);
        DrumletEditorRig rig;
        rig.editor->idle();
        EXPECT_TRUE(markedColumns(rig).empty());
        if (byFilterListen) {
            rig.vst->setParameterAutomated(kFilterListen, 1.0f);
        } else {
            CTextToggle* toggle = rig.editor->getDetectorToggle();
            ASSERT_NE(toggle, nullptr);
            toggle->setValue(1.0f);
            rig.editor->valueChanged(nullptr, toggle);
        }
        play(rig, 44100 * 2, kSpacing);  // 8 hits in 160 columns
        const std::vector<int> marks = markedColumns(rig);
        ASSERT_EQ(marks.size(), 8u);
        for (std::size_t k = 1; k < marks.size(); ++k) EXPECT_NEAR(marks[k] - marks[k - 1], 20, 1) << k;
        // The newest hit began a quarter second or less before the end.
        EXPECT_GE(marks.back(), kWidth - 21);
    }
}
