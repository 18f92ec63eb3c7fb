/*
 * Checks the waveform view from outside, by the pixels it draws, the path a drop leaves in it and
 * the level it reports while held. The drawing tests fill the fake source with overview floats,
 * call draw and read the picture back column by column, so the source has to be filled before the
 * draw. The drop test calls the handler on a view with neither source nor frame. The mouse test
 * scripts button states first, then lets one mouse call run through them while an idle hook
 * samples the level.
 */
#include <cstring>
#include <string>
#include <vector>

#include "controls/ControlColors.h"
#include "tests/trigger-editor/ControlRig.h"
#include "trigger/editor/CWaveDisplay.h"
#include "trigger/samples/SampleSlot.h"

namespace {

constexpr CColor kGrey(204, 204, 204);
constexpr CColor kOuter(153, 153, 153);
constexpr CColor kInner(102, 102, 102);

// An empty vector is reported as null: with left empty the view shows its hint, and with only
// right empty it draws the sample as mono. A test therefore picks empty, mono or stereo simply by
// which vectors it fills.
struct FakeWaves : WaveSource {
    const float* getDisplayedOverview(int channel) const override {
        return channel == 0 ? (left.empty() ? nullptr : left.data()) : (right.empty() ? nullptr : right.data());
    }
    float getDisplayedGain() const override { return gain; }
    std::vector<float> left, right;
    float gain = 1.0f;
};

// Every column the same group of four.
std::vector<float> flatOverview(float upperOuter, float lowerOuter, float upperInner, float lowerInner) {
    std::vector<float> v(kOverviewFloats, 0.0f);
    for (int c = 0; c < kOverviewWidth; ++c) {
        v[4 * c] = upperOuter;
        v[4 * c + 1] = lowerOuter;
        v[4 * c + 2] = upperInner;
        v[4 * c + 3] = lowerInner;
    }
    return v;
}

// The view at the editor's place and size (235 x 130); pixels are read relative to its corner.
struct WaveStage : ControlRig {
    // The view keeps reading from waves after construction, so a test may change the vectors or
    // the gain up to its draw call.
    WaveStage() : ControlRig(420, 170) { view = add(new CWaveDisplay(CRect(180, 30, 415, 160), &waves)); }
    CColor at(int x, int y) { return pixel(180 + x, 30 + y); }
    // The colour of every row of one column of the view.
    std::vector<CColor> column(int x) {
        std::vector<CColor> rows;
        for (int y = 0; y < 130; ++y) rows.push_back(at(x, y));
        return rows;
    }
    FakeWaves waves;
    CWaveDisplay* view;
};

TEST(WaveDisplay, EmptySlotShowsOnlyTheHintOnGrey) {
    WaveStage rig;
    rig.draw();
    int textPixels = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 235; ++x) {
            const CColor c = rig.at(x, y);
            // The hint's cell is rows H/2 - 5 .. H/2 + 5; outside it only grey.
            if (y < 59 || y > 70 || x < 6) {
                ASSERT_TRUE(sameColor(c, kGrey)) << x << "," << y;
            } else if (!sameColor(c, kGrey)) {
                ++textPixels;
                EXPECT_TRUE(c.red == c.green && c.green == c.blue && c.red < 204) << "hint text is dark grey";
            }
        }
    // The loop above would also pass on a plain grey view; this count makes sure the hint was
    // really drawn.
    EXPECT_GT(textPixels, 200);
}

// A peak of 0 gives a band of trunc(0 + 0.5) = 0 rows, which would leave silence looking like an
// empty slot. The view still draws one row, 64, just above the centre at 65.
TEST(WaveDisplay, SilentMonoSampleIsOnePixelLineAboveTheCentre) {
    WaveStage rig;
    rig.waves.left = flatOverview(0, 0, 0, 0);
    rig.draw();
    for (int x : {0, 100, 234}) {
        const auto rows = rig.column(x);
        for (int y = 0; y < 130; ++y) EXPECT_TRUE(sameColor(rows[y], y == 64 ? kOuter : kGrey)) << x << "," << y;
    }
}

// Rows of one column as letters: g grey, o outer band, i inner band.
std::string bands(WaveStage& rig, int x) {
    std::string out;
    // A colour outside the three becomes '?', which no expected string contains, so a stray pixel
    // fails the comparison and shows its row in the message.
    for (const CColor& c : rig.column(x)) out += sameColor(c, kOuter) ? 'o' : sameColor(c, kInner) ? 'i' : sameColor(c, kGrey) ? 'g' : '?';
    return out;
}

TEST(WaveDisplay, BandsScaleWithTheGainAndClipAtTheChannelHeight) {
    struct Case {
        const char* name;
        bool stereo;
        float peak, inner, gain;
        // Equal innerTop and innerEnd mean no inner band, and the outer colour then runs through
        // the centre.
        int outerTop, innerTop, innerEnd, outerEnd;  // rows of the left channel, end exclusive
    };
    // For the first case 65 * 0.5 + 0.5 = 33 outer rows and 65 * 0.25 + 0.5 = 16.75, cut to 16
    // inner rows, each way from row 65. In stereo 32.5 + 0.5 = 33 rows up from 32 would start at
    // row -1, so the band begins at 0 and ends before 65.
    const Case cases[] = {
        // Mono: centre 65, half height 65; n(v) = trunc(65 * min(v * gain, 1) + 0.5).
        {"mono half scale", false, 0.5f, 0.25f, 1.0f, 65 - 33, 65 - 16, 65 + 16, 65 + 33},
        {"mono gain doubles", false, 0.25f, 0.125f, 2.0f, 65 - 33, 65 - 16, 65 + 16, 65 + 33},
        {"mono clipped at the half height", false, 3.0f, 0.25f, 1.0f, 0, 65 - 16, 65 + 16, 130},
        {"mono clipped through the gain", false, 0.6f, 0.0f, 2.0f, 0, 65, 65, 130},
        // Stereo: left centre 32, half height 32.5, so a clipped band is 33 pixels each way.
        {"stereo clipped at the quarter height", true, 2.0f, 0.0f, 1.0f, 0, 32, 32, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveStage rig;
        rig.waves.left = flatOverview(c.peak, c.peak, c.inner, c.inner);
        if (c.stereo) rig.waves.right = flatOverview(0, 0, 0, 0);
        rig.waves.gain = c.gain;
        rig.draw();
        std::string expect;
        // The whole column is compared, not just the edges of the bands, so paint beyond a clipped
        // band or a gap within one fails too.
        for (int y = 0; y < 130; ++y) {
            char ch = 'g';
            if (y >= c.outerTop && y < c.outerEnd) ch = (y >= c.innerTop && y < c.innerEnd) ? 'i' : 'o';
            expect += ch;
        }
        // In stereo the silent right channel adds its one-pixel line above its centre (97).
        if (c.stereo) expect[96] = 'o';
        EXPECT_EQ(bands(rig, 117), expect);
    }
}

TEST(WaveDisplay, DropTakesTheFirstFileAndRefusesTheRest) {
    CWaveDisplay view(CRect(0, 0, 235, 130), nullptr);
    CPoint where(10, 10);
    const char* files[] = {"/samples/kick.wav", "/samples/snare.wav", "/samples/hat.wav"};
    EXPECT_TRUE(view.onDrop(const_cast<void**>(reinterpret_cast<const void* const*>(files)), 3, kDropFiles, where));
    EXPECT_STREQ(view.pendingPath, "/samples/kick.wav");

    // These drops run one after another on the view that already holds the kick path, so each also
    // shows that a refusal does not clear or partly overwrite it.
    struct Refused {
        const char* name;
        int count;
        int type;
        std::string item;
    };
    const Refused refused[] = {
        {"text", 1, kDropText, "/samples/snare.wav"},
        {"nothing", 0, kDropFiles, "/samples/snare.wav"},
        {"a path longer than the buffer", 1, kDropFiles, "/" + std::string(CWaveDisplay::kPendingPathSize, 'x')},
        {"a path that just does not fit", 1, kDropFiles, std::string(CWaveDisplay::kPendingPathSize, 'y')},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const char* item = r.item.c_str();
        EXPECT_FALSE(view.onDrop(const_cast<void**>(reinterpret_cast<const void* const*>(&item)), r.count, r.type, where));
        EXPECT_STREQ(view.pendingPath, "/samples/kick.wav") << "a refused drop leaves the pending path alone";
    }
    // The buffer needs one place for the terminating zero, so the longest path accepted is
    // kPendingPathSize - 1 characters; one more is refused above.
    const std::string longest(CWaveDisplay::kPendingPathSize - 1, 'z');
    const char* item = longest.c_str();
    EXPECT_TRUE(view.onDrop(const_cast<void**>(reinterpret_cast<const void* const*>(&item)), 1, kDropFiles, where));
    EXPECT_EQ(std::string(view.pendingPath), longest);
}

// With Shift the level is the height above the bottom edge over the view's height: at row 95 it is
// (160 - 95) / 130 = 0.5. The top row would give 1 but is held at 0.9999, and rows below the view
// give 0. Without Shift the height does not matter and the level is 1.
TEST(WaveDisplay, HoldingTheViewAuditionsByHeightWithShift) {
    struct Case {
        const char* name;
        int buttons;
        int y;  // press height in frame pixels; the view spans 30 .. 160
        float level;
    };
    const Case cases[] = {
        {"shift at the top", kLButton | kShift, 30, 0.9999f},
        {"shift at the bottom edge", kLButton | kShift, 160, 0.0f},
        {"shift below the view", kLButton | kShift, 175, 0.0f},
        {"shift halfway", kLButton | kShift, 95, 0.5f},
        {"plain click low", kLButton, 150, 1.0f},
        {"plain click high", kLButton, 31, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveStage rig;
        std::vector<float> heard;
        // The mouse call does not return until the button is up, so the level during the hold can
        // only be read from inside it, through the idle hook.
        rig.editor.onIdle = [&] { heard.push_back(rig.view->getAuditionLevel()); };
        for (int i = 0; i < 3; ++i) rig.script(c.buttons, 200, c.y);
        CPoint where(200, c.y);
        rig.view->mouse(rig.frame()->getDrawContext(), where);
        // One reading for each scripted state; it also keeps the loop below from passing on an
        // empty list.
        ASSERT_EQ(heard.size(), 3u);
        for (float level : heard) EXPECT_FLOAT_EQ(level, c.level);
        EXPECT_EQ(rig.view->getAuditionLevel(), 0.0f) << "released";
    }
}

}  // namespace
