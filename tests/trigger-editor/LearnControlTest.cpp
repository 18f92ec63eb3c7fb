// The editor's "learn" control and "Match": pressed, it learns the drum's fingerprint from the next
// seconds of a played track, and with "Match" on the detector view shows the bleed it refuses apart
// from the hits it takes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/CTextButton.h"
#include "controls/ControlColors.h"
#include "tests/support/DrumletEditorRig.h"
#include "tests/support/SnareTrack.h"
#include "tests/trigger-editor/ControlRig.h"
#include "trigger/editor/CTextDisplay.h"
#include "trigger/engine/DetectorHistory.h"
#include "trigger/engine/ParamIndex.h"

namespace {

using namespace snare_track;

constexpr int kViewLeft = 180, kViewTop = 30, kViewWidth = 235, kViewHeight = 130;
constexpr int kBlock = 256;
constexpr std::int64_t kLatency = 441;  // "Lookahead" at 10 ms

// Blocks of 256 of the track from frame `from` on, `blocks` of them, zeros after its end, an idle of
// the editor after each block.
void play(DrumletEditorRig& rig, const Track& track, std::int64_t from, std::int64_t blocks) {
    std::vector<float> in(kBlock), out1(kBlock), out2(kBlock);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {out1.data(), out2.data()};
    for (std::int64_t block = 0; block < blocks; ++block) {
        for (int i = 0; i < kBlock; ++i) {
            const std::int64_t t = from + block * kBlock + i;
            in[static_cast<size_t>(i)] = t < std::ssize(track.audio) ? track.audio[static_cast<size_t>(t)] : 0.0f;
        }
        rig.vst->processReplacing(inputs, outputs, kBlock);
        rig.editor->idle();
    }
}

std::int64_t blocksIn(double seconds) { return static_cast<std::int64_t>(seconds * 44100.0) / kBlock; }

std::int64_t blocksOf(const Track& track) { return (std::ssize(track.audio) + kBlock - 1) / kBlock; }

void press(DrumletEditorRig& rig, CControl* control, float value) {
    control->setValue(value);
    rig.editor->valueChanged(nullptr, control);
}

void pressLearn(DrumletEditorRig& rig) {
    CTextToggle* learn = rig.editor->getLearnToggle();
    ASSERT_NE(learn, nullptr);
    press(rig, learn, learn->getValue() >= 0.5f ? 0.0f : 1.0f);
}

std::string status(DrumletEditorRig& rig) { return rig.editor->getLearnStatus()->text; }

void placeHits(DrumletEditorRig& rig, float lookahead) {
    rig.vst->setParameterAutomated(kLookahead, lookahead);
    rig.vst->setParameterAutomated(kTriggerLevel, 0.02f);
    rig.editor->idle();
}

std::vector<std::uint8_t> modelBlob(DrumletEditorRig& rig) {
    std::vector<std::uint8_t> blob(StrokeModel::kBlobBytes);
    rig.effect->strokeModel().write(blob.data());
    return blob;
}

// The colour of the detector view's bottom row at column x: a mark's where one is.
CColor bottomOf(DrumletEditorRig& rig, int x) {
    const PixelSurface& s = rig.editor->getFrame()->getSurface();
    return CColor::fromPacked(s.pixels[static_cast<size_t>(kViewTop + kViewHeight - 1) * s.width + kViewLeft + x]);
}

}  // namespace

// Eight seconds of the track teach the model, the learning ending by itself; the "Match" control
// sets parameter 25; played again with it on, the bleed the detector finds shows in the view as grey
// lines where its strokes began, the snare strokes as blue ones, no stroke as the other and no line
// where no stroke began.
TEST(LearnControl, LearnsTheDrumFromAPlayedTrackAndTheViewShowsTheBleedItRefuses) {
    DrumletEditorRig rig;
    placeHits(rig, 1.0f);
    press(rig, rig.editor->getDetectorToggle(), 1.0f);
    const Track track = makeTrack(44100.0, 4);  // 8.5 s

    pressLearn(rig);
    EXPECT_EQ(status(rig), "8 s, no audio");
    rig.processBlock();  // a block of silence
    rig.editor->idle();
    EXPECT_EQ(status(rig), "8 s, 0 hits");
    const std::int64_t half = blocksIn(4.0) + 1, pass = blocksOf(track);  // just over 4 s
    play(rig, track, 0, half);
    EXPECT_EQ(rig.editor->getLearnToggle()->getValue(), 1.0f);
    EXPECT_EQ(status(rig).substr(0, 5), "4 s, ");
    EXPECT_FALSE(rig.effect->strokeModel().learned());
    play(rig, track, half * kBlock, pass - half);
    EXPECT_EQ(rig.editor->getLearnToggle()->getValue(), 0.0f);
    EXPECT_EQ(rig.effect->learningLeft(), 0.0f);
    ASSERT_TRUE(rig.effect->strokeModel().learned());
    const std::string learned = status(rig);
    ASSERT_EQ(learned.substr(0, 9), "learned: ");
    EXPECT_GE(std::atoi(learned.c_str() + 9), 24) << learned;

    CControl* match = rig.editor->getControl(kMatch);
    ASSERT_NE(match, nullptr);
    press(rig, match, 0.5f);
    EXPECT_EQ(rig.effect->getParameter(kMatch), 0.5f);

    const std::int64_t secondStart = (1 + pass) * kBlock;  // after the silence and the first pass
    play(rig, track, 0, pass);
    // Column x of the view is history column newest - (width - 1 - x); a stroke at the track's
    // `onset` is marked in the column where the block of its hit's start (onset + latency) begins.
    const std::int64_t newest = static_cast<std::int64_t>(rig.effect->detectorHistory.writtenCount()) - 1;
    const auto columnSamples = static_cast<std::int64_t>(44100.0f * DetectorHistory::kColumnSeconds + 0.5f);
    auto xOf = [&](std::int64_t onset) {
        const std::int64_t start = (secondStart + onset + kLatency) / kBlock * kBlock;
        return static_cast<int>(start / columnSamples - (newest - (kViewWidth - 1)));
    };
    std::vector<bool> grey(kViewWidth), blue(kViewWidth), claimed(kViewWidth, false);
    for (int x = 0; x < kViewWidth; ++x) {
        grey[static_cast<size_t>(x)] = sameColor(bottomOf(rig, x), controls::kDimText);
        blue[static_cast<size_t>(x)] = sameColor(bottomOf(rig, x), controls::kHighlight);
    }
    int bleedRefused = 0, snareSeen = 0, snareFound = 0;
    for (size_t i = 0; i < track.onsets.size(); ++i) {
        const int x = xOf(track.onsets[i]);
        if (x < 1 || x >= kViewWidth - 1) continue;
        bool greyNear = false, blueNear = false;
        for (int d = -1; d <= 1; ++d) {
            greyNear = greyNear || grey[static_cast<size_t>(x + d)];
            blueNear = blueNear || blue[static_cast<size_t>(x + d)];
            if (grey[static_cast<size_t>(x + d)] || blue[static_cast<size_t>(x + d)]) claimed[static_cast<size_t>(x + d)] = true;
        }
        if (track.sources[i] == Source::Snare) {
            ++snareSeen;
            snareFound += blueNear;
            EXPECT_FALSE(greyNear) << "a snare stroke refused at " << x;
        } else {
            // The kick is always found; the detector finds a hi-hat now and then.
            bleedRefused += greyNear;
            if (track.sources[i] == Source::Kick) {
                EXPECT_TRUE(greyNear) << "the kick at " << x << " not shown refused";
            }
            EXPECT_FALSE(blueNear) << "the " << nameOf(track.sources[i]) << " at " << x << " taken for a hit";
        }
    }
    EXPECT_GE(bleedRefused, 3);
    EXPECT_GE(snareFound, snareSeen / 2);
    for (int x = 1; x < kViewWidth - 1; ++x) {
        if (grey[static_cast<size_t>(x)] || blue[static_cast<size_t>(x)]) {
            EXPECT_TRUE(claimed[static_cast<size_t>(x)]) << "a mark at " << x << " on no stroke";
        }
    }
}

// Pressed again, the learning ends and learns from what it took; with too few strokes, or given up
// when the window closes, the model stays as it was; without the hit finder it does not begin.
TEST(LearnControl, EndsWhenPressedAgainAndLeavesTheModelWhenItCannotLearn) {
    DrumletEditorRig rig;
    const Track track = makeTrack(44100.0, 2);

    placeHits(rig, 0.0f);
    pressLearn(rig);
    EXPECT_EQ(status(rig), "needs lookahead");
    EXPECT_EQ(rig.editor->getLearnToggle()->getValue(), 0.0f);
    EXPECT_EQ(rig.effect->learningLeft(), 0.0f);

    placeHits(rig, 0.5f);
    pressLearn(rig);
    play(rig, track, 0, blocksIn(3.0));
    pressLearn(rig);
    EXPECT_EQ(rig.effect->learningLeft(), 0.0f);
    EXPECT_EQ(rig.editor->getLearnToggle()->getValue(), 0.0f);
    ASSERT_TRUE(rig.effect->strokeModel().learned());
    EXPECT_EQ(status(rig).substr(0, 9), "learned: ");
    const std::vector<std::uint8_t> first = modelBlob(rig);

    // The first half second holds a kick, a hi-hat and a ghost note: too few.
    pressLearn(rig);
    play(rig, track, 0, blocksIn(0.5));
    pressLearn(rig);
    EXPECT_EQ(status(rig).substr(0, 14), "too few hits: ");
    EXPECT_EQ(modelBlob(rig), first);

    pressLearn(rig);
    play(rig, track, 0, blocksIn(1.0));
    rig.editor->close();
    EXPECT_EQ(rig.effect->learningLeft(), 0.0f);
    play(rig, track, 0, blocksIn(3.0));
    EXPECT_EQ(modelBlob(rig), first);
    // Opened again, the editor says the plug-in has a model.
    ASSERT_TRUE(rig.editor->open(nullptr));
    EXPECT_EQ(status(rig), "learned");
}
