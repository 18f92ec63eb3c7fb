// What analyze reads off a detector signal: strokes, the level in the widest gap between their
// levels, a hold that bridges the dips inside a hit but not the silence between hits, and how the
// hits of a render fall on the strokes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/plughost/Analysis.h"

namespace {

// At 1000 Hz a frame is a millisecond, and the strokes' blocks are single frames.
constexpr double kRate = 1000.0;

// A hit after `start`: two short runs at 0.5 parted by dips of 2 ms, a run peaking at 0.8 10 ms
// after the first began, a dip of 8 ms and a last run at 0.3; then silence.
void addHit(std::vector<float>& level, int start) {
    for (int k : {4, 5, 8, 9}) level[start + k] = 0.5f;
    for (int k = 12; k < 17; ++k) level[start + k] = k == 14 ? 0.8f : 0.6f;
    for (int k = 25; k < 30; ++k) level[start + k] = 0.3f;
}

}  // namespace

TEST(Analysis, FindsOneStrokePerHitAndAHoldThatBridgesItsDipsAlone) {
    std::vector<float> level(1000, 0.0f);
    for (int start : {100, 400, 700}) addHit(level, start);
    level[250] = 0.05f;  // bleed
    const std::vector<plughost::Stroke> strokes = plughost::findStrokes(level, kRate);
    ASSERT_EQ(strokes.size(), 4u);
    EXPECT_EQ(strokes[0].frame, 114);
    EXPECT_EQ(strokes[1].frame, 250);
    EXPECT_FLOAT_EQ(strokes[0].level, 0.8f);

    // The dips inside a hit leave gaps of 3, 3 and 9 frames between runs, the silence 275: the hold
    // lies in the geometric middle of 9 and 275. The runs that begin after the first but before the
    // peak are inside the hit too.
    EXPECT_DOUBLE_EQ(plughost::chooseHold(level, 0.2f, strokes, kRate), std::sqrt(9.0 * 275.0));
}

TEST(Analysis, PutsTheLevelInTheWidestGapOrMeasuresTheOneGiven) {
    auto strokesAt = [](const std::vector<float>& levels) {
        std::vector<plughost::Stroke> strokes;
        for (size_t i = 0; i < levels.size(); ++i) strokes.push_back({static_cast<long long>(100 * i), levels[i]});
        return strokes;
    };
    const auto strokes = strokesAt({0.3f, 0.01f, 0.5f, 0.012f, 0.6f, 0.015f});
    const plughost::LevelChoice widest = plughost::chooseLevel(strokes);
    ASSERT_TRUE(widest.found);
    EXPECT_FLOAT_EQ(widest.below, 0.015f);
    EXPECT_FLOAT_EQ(widest.above, 0.3f);
    EXPECT_NEAR(widest.level, std::sqrt(0.015 * 0.3), 1e-7);
    EXPECT_NEAR(widest.gapDb, 20.0 * std::log10(0.3 / 0.015), 1e-4);
    EXPECT_EQ(widest.hits, 3);

    const plughost::LevelChoice given = plughost::measureLevel(strokes, 0.55f);
    EXPECT_EQ(given.hits, 1);
    EXPECT_FLOAT_EQ(given.below, 0.5f);
    EXPECT_FLOAT_EQ(given.above, 0.6f);

    EXPECT_FALSE(plughost::chooseLevel({}).found);
    const plughost::LevelChoice one = plughost::chooseLevel(strokesAt({0.4f}));
    EXPECT_TRUE(one.found);
    EXPECT_EQ(one.hits, 1);
    EXPECT_LT(one.level, 0.4f);
}

// The hits of a render laid on the strokes over the level: one each, the closest; a hit too early
// or too late for any stroke, a second one on the same stroke, and one on a stroke under the level
// are extra.
TEST(Analysis, MatchesHitsToTheStrokesOverTheLevel) {
    const std::vector<plughost::Stroke> strokes = {{100, 0.5f}, {300, 0.4f}, {500, 0.05f}, {700, 0.6f}};
    auto hitsAt = [](const std::vector<long long>& frames) {
        std::vector<plughost::ReportedHit> hits;
        for (long long f : frames) hits.push_back({f, -1, 100});
        return hits;
    };
    struct Case {
        std::vector<long long> frames;
        int matched, extra;
    } cases[] = {
        {{95, 290, 690}, 3, 0},
        {{70, 110}, 1, 1},            // 30 ms before the peak and 10 after both reach it: the closer counts
        {{69, 111}, 0, 2},            // just outside
        {{95, 98, 290, 690}, 3, 1},   // two starts within one stroke
        {{495, 690}, 1, 1},           // the stroke at 500 is under the level
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        const plughost::HitMatch match = plughost::matchHits(hitsAt(c.frames), strokes, 0.1f, kRate);
        EXPECT_EQ(match.matched, c.matched) << c.frames.size();
        EXPECT_EQ(match.extra, c.extra) << c.frames.size();
    }
}
