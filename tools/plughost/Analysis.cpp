/*
 * Finds the strokes in a recorded level, one value per frame, and works out trigger settings from
 * them. findStrokes comes first, since the other functions take its list. chooseLevel puts a
 * threshold in the widest gap between stroke levels, while measureLevel describes a threshold
 * already given. With a threshold in hand, matchHits pairs reported hits with the strokes that
 * reach it, and chooseHold looks for the hold time that best parts separate hits from dips inside
 * one. Nothing is kept between calls.
 */
#include "tools/plughost/Analysis.h"

#include <algorithm>
#include <cmath>

namespace plughost {

namespace {
// The lower bound of 1e-12, or -240 dB, keeps a level of zero from giving minus infinity.
double toDb(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }
}  // namespace

std::vector<Stroke> findStrokes(const std::vector<float>& level, double sampleRate) {
    // The loudest sample of each millisecond first, then the blocks that are the loudest within
    // kStrokeMs either side: the first of equal ones counts.
    const size_t block = std::max<size_t>(1, static_cast<size_t>(std::lround(sampleRate / 1000.0)));
    std::vector<Stroke> blocks;
    for (size_t start = 0; start < level.size(); start += block) {
        Stroke top{static_cast<long long>(start), level[start]};
        for (size_t i = start; i < std::min(level.size(), start + block); ++i)
            if (level[i] > top.level) top = {static_cast<long long>(i), level[i]};
        blocks.push_back(top);
    }
    // Blocks last about a millisecond, so a time in milliseconds serves directly as a number of
    // blocks.
    const long long reach = std::max<long long>(1, std::llround(kStrokeMs));
    const long long count = static_cast<long long>(blocks.size());
    std::vector<Stroke> strokes;
    float loudest = 0;
    for (long long b = 0; b < count; ++b) {
        const float here = blocks[static_cast<size_t>(b)].level;
        // Written as a negation so that NaN is skipped along with silence.
        if (!(here > 0.0f)) continue;
        bool top = true;
        // Earlier blocks must be strictly lower but later ones may be equal, so two equal peaks
        // within reach give one stroke, at the first.
        for (long long k = std::max<long long>(0, b - reach); k < b && top; ++k) top = blocks[static_cast<size_t>(k)].level < here;
        for (long long k = b + 1; k <= std::min(count - 1, b + reach) && top; ++k)
            top = blocks[static_cast<size_t>(k)].level <= here;
        if (!top) continue;
        // A stroke rises out of what came before it; a bump in a hit's own decay does not.
        float before = here;
        for (long long k = std::max<long long>(0, b - kRiseMs); k < b; ++k) before = std::min(before, blocks[static_cast<size_t>(k)].level);
        // The lowest block of the last kRiseMs is the base of the rise; after silence it is 0 and
        // any level passes.
        if (here < before * kRise) continue;
        strokes.push_back(blocks[static_cast<size_t>(b)]);
        loudest = std::max(loudest, here);
    }
    // The floor is the higher of two: kSpanDb under the loudest stroke and the absolute kFloorDb.
    // It can only be applied now, once the loudest stroke is known.
    const float floor = static_cast<float>(std::max(loudest * std::pow(10.0, -kSpanDb / 20.0), std::pow(10.0, kFloorDb / 20.0)));
    std::erase_if(strokes, [&](const Stroke& s) { return s.level < floor; });
    return strokes;
}

LevelChoice chooseLevel(const std::vector<Stroke>& strokes) {
    LevelChoice choice;
    if (strokes.empty()) return choice;
    std::vector<float> levels;
    for (const Stroke& s : strokes) levels.push_back(s.level);
    std::sort(levels.begin(), levels.end());
    if (levels.size() == 1) {
        // Nothing to part: the level well under the one stroke.
        choice.found = true;
        choice.above = levels[0];
        // Dividing by 40 rather than 20 puts the level half of kSpanDb under the stroke.
        choice.level = static_cast<float>(levels[0] * std::pow(10.0, -kSpanDb / 40.0));
        choice.gapDb = kSpanDb;
        choice.hits = 1;
        return choice;
    }
    // Gaps are compared in decibels, that is as ratios. Levels 0.1, 0.2 and 0.8 have gaps of 6 and
    // 12 dB, so best is 2, the level is sqrt(0.2 * 0.8) = 0.4 and one hit lies above it. Of equal
    // gaps the lowest stays.
    size_t best = 1;
    for (size_t k = 2; k < levels.size(); ++k)
        if (toDb(levels[k]) - toDb(levels[k - 1]) > toDb(levels[best]) - toDb(levels[best - 1])) best = k;
    choice.found = true;
    choice.below = levels[best - 1];
    choice.above = levels[best];
    choice.level = static_cast<float>(std::sqrt(static_cast<double>(choice.below) * choice.above));
    choice.gapDb = toDb(choice.above) - toDb(choice.below);
    choice.hits = static_cast<int>(levels.size() - best);
    return choice;
}

// Gives a level chosen elsewhere the same figures as chooseLevel: the quietest stroke at or over
// it, the loudest under it and the gap between them. The gap is 0 when either side has no stroke.
LevelChoice measureLevel(const std::vector<Stroke>& strokes, float level) {
    LevelChoice choice;
    choice.found = true;
    choice.level = level;
    bool anyAbove = false;
    for (const Stroke& s : strokes) {
        if (s.level >= level) {
            choice.above = anyAbove ? std::min(choice.above, s.level) : s.level;
            anyAbove = true;
            ++choice.hits;
        } else {
            choice.below = std::max(choice.below, s.level);
        }
    }
    choice.gapDb = anyAbove && choice.below > 0 ? toDb(choice.above) - toDb(choice.below) : 0.0;
    return choice;
}

// Pairs each hit with at most one stroke and each stroke with at most one hit. A hit may come up
// to kRiseMs before the stroke's peak, as a trigger fires on the way up, or up to kStrokeMs after
// it.
HitMatch matchHits(const std::vector<ReportedHit>& hits, const std::vector<Stroke>& strokes, float level,
                   double sampleRate) {
    const long long before = std::llround(kRiseMs * 1e-3 * sampleRate), after = std::llround(kStrokeMs * 1e-3 * sampleRate);
    struct Pair {
        long long distance;
        size_t hit, stroke;
    };
    std::vector<Pair> pairs;
    for (size_t s = 0; s < strokes.size(); ++s) {
        if (strokes[s].level < level) continue;
        for (size_t h = 0; h < hits.size(); ++h) {
            const long long lead = strokes[s].frame - hits[h].frame;
            if (lead <= before && lead >= -after) pairs.push_back({std::llabs(lead), h, s});
        }
    }
    // The closest pairs are settled first. With a stroke at frame 1000 and hits at 990 and 1002 in
    // its window, 1002 takes the stroke and 990 counts as extra. The stable sort settles equal
    // distances by stroke order, then hit order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    std::vector<bool> hitTaken(hits.size(), false), strokeTaken(strokes.size(), false);
    HitMatch match;
    for (const Pair& p : pairs) {
        if (hitTaken[p.hit] || strokeTaken[p.stroke]) continue;
        hitTaken[p.hit] = strokeTaken[p.stroke] = true;
        ++match.matched;
    }
    match.extra = static_cast<int>(hits.size()) - match.matched;
    return match;
}

// Returns the hold in frames, between 2 and 300 ms. With no gaps to judge it is the geometric
// middle of that range, about 24.5 ms.
double chooseHold(const std::vector<float>& level, float threshold, const std::vector<Stroke>& strokes,
                  double sampleRate) {
    const double minHold = 0.002 * sampleRate, maxHold = 0.3 * sampleRate;
    const long long reach = std::llround(kStrokeMs * 1e-3 * sampleRate);
    // The runs at or over the level, by where they start, and the gap before each (none before the first).
    std::vector<long long> runStarts;
    std::vector<double> gapBefore;
    long long last = -1;
    for (size_t i = 0; i < level.size(); ++i) {
        if (!(level[i] >= threshold)) continue;
        const long long at = static_cast<long long>(i);
        if (last < 0 || at - last > 1) {
            runStarts.push_back(at);
            // The gap counts from the last frame over the level to the next one: frames 10, 11 and
            // 15 make runs at 10 and 15 with a gap of 4.
            gapBefore.push_back(last < 0 ? 0.0 : static_cast<double>(at - last));
        }
        last = at;
    }
    // A gap lies between hits when the run after it is the first of those that begin within
    // kStrokeMs before the peak of a stroke over the level; any other lies inside a hit.
    std::vector<bool> between(runStarts.size(), false);
    for (const Stroke& s : strokes) {
        if (s.level < threshold) continue;
        // The binary search relies on runStarts being ascending, as the scan above leaves it. The
        // check after it drops a run that starts only after the peak.
        const auto first = std::lower_bound(runStarts.begin(), runStarts.end(), s.frame - reach);
        if (first != runStarts.end() && *first <= s.frame) between[static_cast<size_t>(first - runStarts.begin())] = true;
    }
    std::vector<std::pair<double, bool>> gaps;  // length, between hits
    for (size_t r = 1; r < runStarts.size(); ++r) gaps.push_back({gapBefore[r], between[r]});
    // The hold that misjudges the fewest gaps; of equal ones, the widest stretch of lengths, and
    // its geometric middle.
    std::vector<double> bounds = {minHold, maxHold};
    for (const auto& [length, between] : gaps)
        if (length > minHold && length < maxHold) bounds.push_back(length);
    std::sort(bounds.begin(), bounds.end());
    // A repeated length would add a stretch of no width, whose hold falls exactly on that gap.
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    double bestHold = std::sqrt(minHold * maxHold);
    long long fewest = -1;
    double widest = 0;
    for (size_t k = 1; k < bounds.size(); ++k) {
        // No gap length lies strictly between two neighbouring bounds, so every hold in the
        // stretch misjudges the same gaps and one trial is enough. With bounds 400 and 6400 the
        // hold tried is 1600.
        const double hold = std::sqrt(bounds[k - 1] * bounds[k]);
        long long wrong = 0;
        // A gap between hits must outlast the hold, or the second hit is lost; a gap inside a hit
        // must not, or the hit counts twice.
        for (const auto& [length, between] : gaps) wrong += between ? length <= hold : length > hold;
        const double ratio = bounds[k] / bounds[k - 1];
        if (fewest < 0 || wrong < fewest || (wrong == fewest && ratio > widest)) {
            fewest = wrong;
            widest = ratio;
            bestHold = hold;
        }
    }
    return bestHold;
}

}  // namespace plughost
