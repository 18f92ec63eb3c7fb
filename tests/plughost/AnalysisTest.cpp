// What analyze reads off a detector signal: strokes (none on the crests of a ringing) and their
// onsets, the level in the widest gap between their levels that can part a drum from its bleed, a
// hold that bridges the dips and ringing inside a hit but not the silence between hits, how the hits
// of a render fall on the strokes, the drum's body, and a retrigger that fires on the drum's decay.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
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

// A low drum's ringing beats, so that its crests swell again after each beat: those crests are no
// strokes, a stroke over the ringing is, and each stroke's onset is where it first rises out of what
// came before it. The hold bridges the ringing.
TEST(Analysis, TheCrestsOfARingingAreNoStrokesAndTheHoldBridgesThem) {
    const double pi = 3.141592653589793;
    std::vector<float> level(2000, 0.0f);
    auto ring = [&](int at, double top) {
        for (int k = 0; at + k < 2000; ++k) {
            const double t = k / kRate;
            level[at + k] += static_cast<float>(
                top * (0.6 * std::sin(2 * pi * 55 * t) + 0.3 * std::sin(2 * pi * 63 * t)) * std::exp(-t / 0.08));
        }
    };
    ring(100, 1.0);
    ring(600, 0.9);
    ring(1150, 0.8);
    for (float& v : level) v = std::fabs(v);
    const std::vector<plughost::Stroke> strokes = plughost::findStrokes(level, kRate);
    ASSERT_EQ(strokes.size(), 3u);
    const long long starts[] = {100, 600, 1150};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GT(strokes[i].frame, starts[i]);
        EXPECT_LT(strokes[i].frame, starts[i] + 10);
        EXPECT_GE(strokes[i].onset, starts[i]);
        EXPECT_LE(strokes[i].onset, starts[i] + 1);
    }
    // At a level the ringing crosses again and again, the hold bridges its dips and ends before the
    // next stroke: a hit at each stroke, and none more.
    const float threshold = 0.1f;
    const double hold = plughost::chooseHold(level, threshold, strokes, kRate);
    std::vector<long long> hits;
    long long last = -1;
    for (int i = 0; i < 2000; ++i) {
        if (level[i] < threshold) continue;
        if (last < 0 || i - last > hold) hits.push_back(i);
        last = i;
    }
    ASSERT_EQ(hits.size(), 3u) << hold;
    for (size_t i = 0; i < 3; ++i) EXPECT_LT(std::llabs(hits[i] - starts[i]), 5) << hold;
}

// The level goes into the widest gap among those that leave enough strokes over it and lie within
// 20 dB of the loudest: not under a few accents, not between the bleed and the noise floor.
TEST(Analysis, TheLevelPartsTheDrumFromTheBleedNotItsAccentsOrTheNoise) {
    std::vector<plughost::Stroke> strokes;
    auto add = [&](int count, float from, float to) {
        for (int i = 0; i < count; ++i)
            strokes.push_back({static_cast<long long>(100 * strokes.size()), from + (to - from) * i / std::max(1, count - 1)});
    };
    add(3, 0.9f, 0.88f);     // accents, 8 dB over
    add(30, 0.35f, 0.3f);    // the drum's other strokes
    add(40, 0.06f, 0.05f);   // bleed, 14 dB under them
    add(20, 0.005f, 0.004f); // the noise floor, 20 dB under the bleed
    const plughost::LevelChoice choice = plughost::chooseLevel(strokes);
    ASSERT_TRUE(choice.found);
    EXPECT_FLOAT_EQ(choice.above, 0.3f);
    EXPECT_FLOAT_EQ(choice.below, 0.06f);
    EXPECT_EQ(choice.hits, 33);
}

// The body is the lowest high cut that keeps the loudest strokes within 6 dB of their level.
TEST(Analysis, TheBodyIsTheLowestHighCutThatKeepsTheLoudStrokes) {
    EXPECT_DOUBLE_EQ(plughost::bodyHz({{70, -12.0}, {100, -7.0}, {150, -5.5}, {220, -1.0}}), 150.0);
    EXPECT_DOUBLE_EQ(plughost::bodyHz({{70, 0.5}, {100, 1.0}}), 70.0);
    EXPECT_DOUBLE_EQ(plughost::bodyHz({{70, -20.0}, {1500, -9.0}}), 1500.0);  // none: the highest tried
    EXPECT_DOUBLE_EQ(plughost::bodyHz({}), 0.0);

    // How the loud strokes read through another filter: the median of their change.
    std::vector<float> filtered(1000, 0.0f);
    const std::vector<plughost::Stroke> loud = {{100, 0.8f}, {300, 0.4f}, {500, 0.5f}};
    filtered[103] = 0.4f;   // -6 dB
    filtered[298] = 0.4f;   // 0 dB
    filtered[505] = 0.05f;  // -20 dB
    EXPECT_NEAR(plughost::loudChangeDb(loud, filtered, kRate), -20.0 * std::log10(2.0), 1e-6);
}

// What a retrigger adds is a burst in the drum's decay when most of it follows the hit before at one
// delay; a player's second strokes come at delays of their own.
TEST(Analysis, ARetriggerThatAddsHitsAtOneDelayFiresOnTheDecay) {
    auto hitsAt = [](const std::vector<long long>& frames) {
        std::vector<plughost::ReportedHit> hits;
        for (long long f : frames) hits.push_back({f, -1, 100});
        return hits;
    };
    const auto without = hitsAt({0, 500, 1000, 1500, 2000});
    struct Case {
        std::vector<long long> with;
        bool decay;
    } cases[] = {
        {{0, 22, 500, 522, 1000, 1022, 1500, 1522, 2000}, true},  // 22 ms after each hit
        {{0, 22, 500, 523, 1000, 1022, 1500, 1540, 2000}, true},  // three of four within a ms
        {{0, 15, 500, 531, 1000, 1024, 1500, 1566, 2000}, false}, // flams and doubles
        {{0, 22, 500, 522, 1000, 1500, 2000}, false},             // two are too few to tell
        {{0, 500, 1000, 1500, 2000}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(plughost::firesOnDecay(without, hitsAt(c.with), kRate), c.decay) << c.with.size();
}

// Where a stroke's onset is known, a hit counts for it from 5 ms before the onset to 10 ms after it:
// one at the peak of a stroke that rose slowly sounds late, as a stroke of its own. With a look-ahead
// of 10 ms a soft stroke may cross the level at the window's end and its note go out 5 ms later:
// read so, the note 14 ms after the onset is the stroke's, and still none later than that.
TEST(Analysis, AHitCountsForAStrokeFromItsOnset) {
    const std::vector<plughost::Stroke> strokes = {{120, 0.5f, 100}, {520, 0.5f, 510}};
    const std::vector<plughost::ReportedHit> hits = {{96, -1, 100}, {119, -1, 100}, {512, -1, 100}};
    const plughost::HitMatch match = plughost::matchHits(hits, strokes, 0.1f, kRate);
    EXPECT_EQ(match.matched, 2);  // 96 for the first (4 ms early), 512 for the second
    EXPECT_EQ(match.extra, 1);    // 119: 19 ms after the first onset

    const std::vector<plughost::ReportedHit> late = {{114, -1, 100}, {531, -1, 100}};
    EXPECT_EQ(plughost::matchHits(late, strokes, 0.1f, kRate).matched, 0);
    const plughost::HitMatch ahead = plughost::matchHits(late, strokes, 0.1f, kRate, nullptr, plughost::kNoteRiseMs);
    EXPECT_EQ(ahead.matched, 1);  // 114 for the first; 531 lies 21 ms after the second's onset
    EXPECT_EQ(ahead.extra, 1);
}

// "Match" is tried under the strokes below the level that the fingerprint takes for the drum's: each
// level in the gap under one of them down to the next (the strokes it holds back part nothing), no
// further than 6 dB under it, the lowest first and each 3 dB or more over the one before; none
// under the floor, none over the reading.
TEST(Analysis, MatchIsTriedUnderTheStrokesTheFingerprintTakes) {
    auto db = [](double v) { return static_cast<float>(std::pow(10.0, v / 20.0)); };
    std::vector<plughost::Stroke> strokes;
    std::vector<bool> drum;
    for (const auto& [levelDb, isDrum] : std::vector<std::pair<double, bool>>{
             {-6, true},     // over the reading
             {-20.6, true},  // 0.4 dB over the next of the drum's: no gap
             {-20.5, false}, // held back
             {-21, true},
             {-30, true},    // 6 dB or more over the next: the level 3 dB under it
             {-36, false},
             {-40, true},    // under the floor
         }) {
        strokes.push_back({static_cast<long long>(100 * strokes.size()), db(levelDb)});
        drum.push_back(isDrum);
    }
    const std::vector<float> levels = plughost::matchLevels(strokes, drum, db(-12), db(-38));
    ASSERT_EQ(levels.size(), 2u);
    const double halfGapDb = 10.0 * std::log10(2.0);  // the middle of 6 dB
    EXPECT_NEAR(20.0 * std::log10(levels[0]), -30.0 - halfGapDb, 1e-4);
    EXPECT_NEAR(20.0 * std::log10(levels[1]), -21.0 - halfGapDb, 1e-4);
    EXPECT_TRUE(plughost::matchLevels(strokes, std::vector<bool>(strokes.size(), false), db(-12), db(-38)).empty());

    // The scores near the share Match asks for are those it does not part.
    EXPECT_EQ(plughost::unsureScores({0.05f, 0.3f, 0.41f, 0.5f, 0.59f, 0.61f, 0.9f, -1.0f}, 0.5f), 3);
}

// A flam's main stroke rises after its grace note: its onset is where it rises out of the dip after
// the grace's peak, not where the grace began.
TEST(Analysis, AFlamsMainStrokeHasAnOnsetOfItsOwn) {
    std::vector<float> level(400, 0.0f);
    for (int k = 0; k < 8; ++k) level[100 + k] = 0.1f + 0.02f * k;   // the grace, peak 0.24 at 107
    for (int k = 108; k < 125; ++k) level[k] = 0.05f;                // its dip
    for (int k = 0; k < 10; ++k) level[125 + k] = 0.2f + 0.08f * k;  // the main stroke, 0.92 at 134
    std::vector<plughost::Stroke> strokes = {{107, 0.24f, 100}, {134, 0.92f, 100}, {300, 0.5f, 290}};
    plughost::separateOnsets(strokes, level, kRate);
    EXPECT_EQ(strokes[0].onset, 100);
    EXPECT_EQ(strokes[1].onset, 125);  // the first over a tenth of 0.92 and twice the dip
    EXPECT_EQ(strokes[2].onset, 290);  // far from the one before: as it was
}

// A retrigger's added hits that fall on strokes of the reading are second strokes, however regular
// (a programmed roll); a hold need not bridge the bleed that "Match" holds back.
TEST(Analysis, WithTheFingerprintsStrokesRegularSecondStrokesAreNoDecayAndHeldBackBleedCostsNothing) {
    auto hitsAt = [](const std::vector<long long>& frames) {
        std::vector<plughost::ReportedHit> hits;
        for (long long f : frames) hits.push_back({f, -1, 100});
        return hits;
    };
    const auto without = hitsAt({0, 500, 1000, 1500});
    const auto with = hitsAt({0, 62, 500, 562, 1000, 1062, 1500, 1562});
    EXPECT_TRUE(plughost::firesOnDecay(without, with, kRate));
    const std::vector<bool> onStroke = {true, true, true, true, true, true, true, true};
    EXPECT_FALSE(plughost::firesOnDecay(without, with, kRate, &onStroke));

    // Two hits a second, each with bleed 40 ms after it that Match holds back and a ghost note of the
    // drum 38 ms after the bleed: without it the hold that bridges the bleed (36 ms after the hit's
    // run) is worth most; with it, the hold needs to bridge nothing.
    std::vector<float> level(2000, 0.0f);
    std::vector<plughost::Stroke> drum, bleed;
    for (int start : {100, 600, 1100, 1600}) {
        for (int k = 0; k < 5; ++k) level[start + k] = 0.5f;
        for (int k = 40; k < 43; ++k) level[start + k] = 0.2f;
        for (int k = 80; k < 83; ++k) level[start + k] = 0.2f;  // and the drum's ghost note, 80 ms after
        drum.push_back({start + 2, 0.5f, start});
        drum.push_back({start + 81, 0.2f, start + 80});
        bleed.push_back({start + 41, 0.2f, start + 40});
    }
    EXPECT_GT(plughost::chooseHold(level, 0.1f, drum, kRate, 0.0f), 36.0);
    EXPECT_LT(plughost::chooseHold(level, 0.1f, drum, kRate, 0.0f, &bleed), 36.0);
}
