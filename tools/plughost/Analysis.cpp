/*
 * Turns a detector's level signal into a list of strokes and scores trigger settings against that
 * list. findStrokes works on blocks of about a millisecond and calls findOnset for each peak it
 * keeps; separateOnsets may then move onsets in that list, so it needs the strokes in time order
 * with their onsets already filled in. The level functions sort copies of the stroke levels and
 * look for gaps between them. matchHits is the common yardstick: chooseHold simulates hits for
 * many holds and scores each through it, and levelCandidates does the same for several levels. The
 * functions keep no state between calls.
 */
#include "tools/plughost/Analysis.h"

#include <algorithm>
#include <cmath>

namespace plughost {

namespace {
// The clamp gives silence a finite -240 dB, so that differences and comparisons of levels never
// meet an infinity.
double toDb(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }
double fromDb(double db) { return std::pow(10.0, db / 20.0); }
}  // namespace

// Works in blocks of about a millisecond: it finds the peak in this signal, then the quietest held
// block before it, then the first sample after that block which reaches the threshold. A peak
// outside the signal gives -1.
long long findOnset(const std::vector<float>& level, long long peak, double sampleRate) {
    const long long block = std::max<long long>(1, std::llround(sampleRate / 1000.0));
    const long long length = static_cast<long long>(level.size());
    if (peak < 0 || peak >= length) return -1;
    // The stroke's peak in this signal, and where it lies.
    long long top = peak;
    // The peak may come from another signal with the same strokes, so the top is looked for again
    // here, from 30 blocks before it to 10 after. The strict comparison keeps the given frame when
    // nothing is louder.
    for (long long i = std::max<long long>(0, peak - kRiseMs * block); i <= std::min(length - 1, peak + std::llround(kStrokeMs) * block); ++i)
        if (level[static_cast<size_t>(i)] > level[static_cast<size_t>(top)]) top = i;
    // The millisecond blocks before it, held over kCrestMs, and the last lowest of them within kRiseMs.
    const long long last = top / block;
    // The extra kCrestMs - 1 blocks give the earliest candidate its full hold window. With last =
    // 100 the candidates start at 70 and the blocks at 56, which is 70 - 15 + 1.
    const long long first = std::max<long long>(0, last - kRiseMs - kCrestMs + 1);
    std::vector<float> blocks;
    for (long long b = first; b <= last; ++b) {
        float m = 0.0f;
        for (long long i = b * block; i < std::min(length, (b + 1) * block); ++i) m = std::max(m, level[static_cast<size_t>(i)]);
        blocks.push_back(m);
    }
    // Starting from the top's own level means that only a block held no higher than the stroke can
    // count as the low.
    float low = level[static_cast<size_t>(top)];
    long long lowBlock = last;
    for (long long b = std::max(first, last - kRiseMs); b < last; ++b) {
        float held = 0.0f;
        for (long long k = std::max(first, b - kCrestMs + 1); k <= b; ++k) held = std::max(held, blocks[static_cast<size_t>(k - first)]);
        // Taking equal values too moves the low to the latest such block, so the search begins as
        // close to the rise as it can.
        if (held <= low) low = held, lowBlock = b;
    }
    // A peak of 0.5 over a low of 0.01 needs 0.05, the share of the peak; over a low of 0.1 it
    // needs 0.2, twice the low.
    const float rise = std::max(level[static_cast<size_t>(top)] * kOnsetShare, 2.0f * low);
    // The search starts in the block after the low. The min covers the case where no low was found
    // and lowBlock is still the top's own block.
    for (long long i = std::min(lowBlock + 1, last) * block; i <= top; ++i)
        if (level[static_cast<size_t>(i)] >= rise) return i;
    return -1;
}

// Changes the onsets in place and leaves the peaks alone. Each stroke is compared with the peak
// frame of the one before it, not its onset, so an onset moved earlier in the loop does not affect
// later ones.
void separateOnsets(std::vector<Stroke>& strokes, const std::vector<float>& level, double sampleRate) {
    const long long block = std::max<long long>(1, std::llround(sampleRate / 1000.0));
    const long long length = static_cast<long long>(level.size());
    for (size_t k = 1; k < strokes.size(); ++k) {
        Stroke& stroke = strokes[k];
        const long long before = strokes[k - 1].frame;
        // Left as they are: unknown onsets, onsets already after the previous peak, strokes out of
        // time order, and peaks beyond the end of this signal.
        if (stroke.onset < 0 || stroke.onset > before || stroke.frame <= before || stroke.frame >= length) continue;
        // The lowest millisecond between the two peaks, and where it ends.
        float low = level[static_cast<size_t>(stroke.frame)];
        long long lowEnd = before;
        for (long long b = before; b < stroke.frame; b += block) {
            float m = 0.0f;
            for (long long i = b; i < std::min(stroke.frame, b + block); ++i) m = std::max(m, level[static_cast<size_t>(i)]);
            // These blocks are counted from the previous peak, so the last one may be short; the
            // min keeps lowEnd from passing the stroke's peak.
            if (m <= low) low = m, lowEnd = std::min(stroke.frame, b + block);
        }
        // For a second peak of 0.8 over a low of 0.06 the threshold is 0.12, since twice the low
        // exceeds the 0.08 share.
        const float rise = std::max(level[static_cast<size_t>(stroke.frame)] * kOnsetShare, 2.0f * low);
        for (long long i = lowEnd; i <= stroke.frame; ++i)
            if (level[static_cast<size_t>(i)] >= rise) {
                stroke.onset = i;
                break;
            }
    }
}

// Peaks are picked on blocks, but each block remembers the exact frame of its loudest sample, so
// the result has sample precision. Strokes come out in time order because the blocks are walked in
// time order.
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
    const long long reach = std::max<long long>(1, std::llround(kStrokeMs));
    const long long count = static_cast<long long>(blocks.size());
    // What a stroke rises out of: the level held over kCrestMs, so that between the crests of a low
    // drum's ringing, a half cycle apart, it does not fall to the zero crossings.
    std::vector<float> held(blocks.size(), 0.0f);
    for (long long b = 0; b < count; ++b)
        for (long long k = std::max<long long>(0, b - kCrestMs + 1); k <= b; ++k)
            held[static_cast<size_t>(b)] = std::max(held[static_cast<size_t>(b)], blocks[static_cast<size_t>(k)].level);
    std::vector<Stroke> strokes;
    float loudest = 0;
    for (long long b = 0; b < count; ++b) {
        const float here = blocks[static_cast<size_t>(b)].level;
        if (!(here > 0.0f)) continue;
        bool top = true;
        // Strictly lower before but lower or equal after: of several equal blocks within reach
        // only the first can pass, so a flat top gives one stroke and not several or none.
        for (long long k = std::max<long long>(0, b - reach); k < b && top; ++k) top = blocks[static_cast<size_t>(k)].level < here;
        for (long long k = b + 1; k <= std::min(count - 1, b + reach) && top; ++k)
            top = blocks[static_cast<size_t>(k)].level <= here;
        if (!top) continue;
        // A stroke rises out of what came before it; a bump in a hit's own decay does not.
        float before = here;
        // In the first block this loop does not run and before stays equal to here, so the rise
        // test below fails and a peak there gives no stroke.
        for (long long k = std::max<long long>(0, b - kRiseMs); k < b; ++k) before = std::min(before, held[static_cast<size_t>(k)]);
        if (here < before * kRise) continue;
        Stroke stroke = blocks[static_cast<size_t>(b)];
        stroke.onset = findOnset(level, stroke.frame, sampleRate);
        strokes.push_back(stroke);
        loudest = std::max(loudest, here);
    }
    // Applied after the loop because the loudest stroke is known only then. A loudest stroke of
    // 0.5 puts the floor near 0.0028, 45 dB down; the fixed floor takes over once the loudest lies
    // under -45 dB.
    const float floor = static_cast<float>(std::max(loudest * std::pow(10.0, -kSpanDb / 20.0), std::pow(10.0, kFloorDb / 20.0)));
    std::erase_if(strokes, [&](const Stroke& s) { return s.level < floor; });
    return strokes;
}

// Sorts the levels from loudest to softest and looks for the widest neighbouring gap. With no
// strokes, found stays false and the other fields keep their defaults.
LevelChoice chooseLevel(const std::vector<Stroke>& strokes) {
    LevelChoice choice;
    if (strokes.empty()) return choice;
    std::vector<float> levels;
    for (const Stroke& s : strokes) levels.push_back(s.level);
    std::sort(levels.begin(), levels.end(), std::greater<float>());
    if (levels.size() == 1) {
        // Nothing to part: the level well under the one stroke.
        choice.found = true;
        choice.above = levels[0];
        // Dividing by 40 instead of 20 takes half the span, 22.5 dB: a single stroke of 0.8 gives
        // a level of about 0.06.
        choice.level = static_cast<float>(levels[0] * std::pow(10.0, -kSpanDb / 40.0));
        choice.gapDb = kSpanDb;
        choice.hits = 1;
        return choice;
    }
    // The strokes within the span under the loudest, and the fewest of them a level may leave over it.
    const double lowestDb = toDb(levels[0]) - kLevelSpanDb;
    size_t inSpan = 0;
    while (inSpan < levels.size() && toDb(levels[inSpan]) >= lowestDb) ++inSpan;
    // 20 strokes in the span require 5 over the gap; 8 would require only 2, so kFewestHits raises
    // that to 3.
    const size_t fewest = std::max<size_t>(kFewestHits, static_cast<size_t>(std::ceil(kFewestShare * static_cast<double>(inSpan))));
    // levels[k] is the softest stroke over the gap, levels[k + 1] the loudest under it.
    size_t best = 0;
    double widest = -1.0;
    // Starting at fewest - 1 leaves exactly that many strokes over the first gap tried. With no
    // more strokes than that in all, the loop does not run and widest stays negative.
    for (size_t k = fewest - 1; k + 1 < levels.size(); ++k) {
        const double middleDb = 0.5 * (toDb(levels[k]) + toDb(levels[k + 1]));
        // The levels fall as k rises, so once a middle is under the span all later ones are too.
        if (middleDb < lowestDb) break;
        const double gap = toDb(levels[k]) - toDb(levels[k + 1]);
        // The strict comparison keeps the upper of two equal gaps. As widest starts at -1, even a
        // gap of 0 dB between equal strokes is accepted as a first candidate.
        if (gap > widest) {
            widest = gap;
            best = k;
        }
    }
    choice.found = true;
    if (widest < 0.0) {
        // No gap a level may take: every stroke is a hit, the level midway to the span's end.
        choice.above = levels.back();
        choice.level = static_cast<float>(fromDb(0.5 * (toDb(choice.above) + lowestDb)));
        choice.gapDb = toDb(choice.above) - lowestDb;
        choice.hits = static_cast<int>(levels.size());
        return choice;
    }
    choice.above = levels[best];
    choice.below = levels[best + 1];
    // The geometric mean is the midpoint in dB: 0.4 over 0.1 gives 0.2, 6 dB from either.
    choice.level = static_cast<float>(std::sqrt(static_cast<double>(choice.below) * choice.above));
    choice.gapDb = widest;
    choice.hits = static_cast<int>(best + 1);
    return choice;
}

// Needs no sorting: one pass keeps the minimum of the strokes at or over the level and the maximum
// of those under it. found is true even for an empty list, since the level is given.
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
    // With strokes on one side only there is no gap to measure; without this test a below of 0
    // would count as -240 dB and give a huge distance.
    choice.gapDb = anyAbove && choice.below > 0 ? toDb(choice.above) - toDb(choice.below) : 0.0;
    return choice;
}

// Lists each stroke's hits within its window as pairs, sorts the pairs by distance and accepts
// them greedily while both sides are free. Missed strokes are not reported; a caller gets them by
// comparing matched with the number of strokes over the level.
HitMatch matchHits(const std::vector<ReportedHit>& hits, const std::vector<Stroke>& strokes, float level,
                   double sampleRate, std::vector<bool>* taken, double laterMs) {
    auto frames = [&](double ms) { return std::llround(ms * 1e-3 * sampleRate); };
    struct Pair {
        long long distance;
        size_t hit, stroke;
    };
    // Sorting indices instead of the hits lets them come in any order, and keeps taken in the
    // caller's order.
    std::vector<size_t> byFrame(hits.size());
    for (size_t h = 0; h < hits.size(); ++h) byFrame[h] = h;
    std::stable_sort(byFrame.begin(), byFrame.end(), [&](size_t a, size_t b) { return hits[a].frame < hits[b].frame; });
    std::vector<Pair> pairs;
    for (size_t s = 0; s < strokes.size(); ++s) {
        const Stroke& stroke = strokes[s];
        if (stroke.level < level) continue;
        const bool onset = stroke.onset >= 0;
        const long long anchor = onset ? stroke.onset : stroke.frame;
        // At 48 kHz an onset at 1000 accepts hits from 760 to 1480. With the onset unknown and a
        // peak at 1300, the window runs from -140 to 1780 and distance is measured from the peak.
        const long long first = onset ? stroke.onset - frames(kEarlyMs) : stroke.frame - frames(kRiseMs);
        const long long last = onset ? std::min(stroke.onset + frames(kLateMs + laterMs),
                                                stroke.frame + frames(kStrokeMs + laterMs))
                                     : stroke.frame + frames(kStrokeMs + laterMs);
        auto from = std::lower_bound(byFrame.begin(), byFrame.end(), first,
                                     [&](size_t h, long long frame) { return hits[h].frame < frame; });
        for (auto it = from; it != byFrame.end() && hits[*it].frame <= last; ++it)
            pairs.push_back({std::llabs(anchor - hits[*it].frame), *it, s});
    }
    // Equal distances go to the earlier stroke in the list, then to the earlier hit, so the result
    // is fully determined by the input.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        return a.distance < b.distance || (a.distance == b.distance && (a.stroke < b.stroke || (a.stroke == b.stroke && a.hit < b.hit)));
    });
    std::vector<bool> hitTaken(hits.size(), false), strokeTaken(strokes.size(), false);
    HitMatch match;
    for (const Pair& p : pairs) {
        // With onsets at 1000 and 1200 and a single hit at 1150, the pair of distance 50 comes
        // first: the second stroke takes the hit and the first goes without.
        if (hitTaken[p.hit] || strokeTaken[p.stroke]) continue;
        hitTaken[p.hit] = strokeTaken[p.stroke] = true;
        ++match.matched;
    }
    match.extra = static_cast<int>(hits.size()) - match.matched;
    if (taken) *taken = std::move(hitTaken);
    return match;
}

// The hits change only where the hold passes the length of a gap between runs, so one hold between
// each two neighbouring gap lengths is enough to try every different outcome.
double chooseHold(const std::vector<float>& level, float threshold, const std::vector<Stroke>& strokes,
                  double sampleRate, float reading, const std::vector<Stroke>* heldBack) {
    if (reading < 0.0f) reading = threshold;
    // The strokes a hit may fall on without costing: the reading's, and those held back.
    std::vector<Stroke> anyStroke;
    if (heldBack) {
        for (const Stroke& s : strokes)
            if (s.level >= reading) anyStroke.push_back(s);
        // Added whatever their level, which is why this list is matched with a level of 0 further
        // down.
        anyStroke.insert(anyStroke.end(), heldBack->begin(), heldBack->end());
    }
    const double minHold = 0.002 * sampleRate, maxHold = 0.3 * sampleRate;
    // The runs at or over the level, by where they start, and the gap before each (none before the first).
    std::vector<long long> runStarts;
    std::vector<double> gapBefore;
    long long last = -1;
    for (size_t i = 0; i < level.size(); ++i) {
        if (!(level[i] >= threshold)) continue;
        const long long at = static_cast<long long>(i);
        // Neighbouring samples lie 1 apart, so a larger distance means that at least one sample
        // fell under the threshold.
        if (last < 0 || at - last > 1) {
            runStarts.push_back(at);
            gapBefore.push_back(last < 0 ? 0.0 : static_cast<double>(at - last));
        }
        last = at;
    }
    // The hits a hold gives: a run after a gap longer than the hold starts one.
    auto hitsAt = [&](double hold) {
        std::vector<ReportedHit> hits;
        // The gap counts from the end of the previous run even if that run started no hit, so
        // bridged runs keep extending the hold.
        for (size_t r = 0; r < runStarts.size(); ++r)
            if (r == 0 || gapBefore[r] > hold) hits.push_back({runStarts[r], -1, 1});
        return hits;
    };
    // The hold whose hits are worth most, read against the strokes over the level; of equal ones,
    // the widest stretch of gap lengths, and its geometric middle.
    std::vector<double> bounds = {minHold, maxHold};
    for (size_t r = 1; r < runStarts.size(); ++r)
        if (gapBefore[r] > minHold && gapBefore[r] < maxHold) bounds.push_back(gapBefore[r]);
    std::sort(bounds.begin(), bounds.end());
    // Repeated gap lengths would otherwise form stretches of no width.
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    double bestHold = std::sqrt(minHold * maxHold);
    long long most = 0;
    double widest = 0;
    for (size_t k = 1; k < bounds.size(); ++k) {
        // At 48 kHz, gaps of 200 and 5000 samples give the bounds 96, 200, 5000 and 14400, and so
        // the holds 139, 1000 and 8485. A hold of 1000 bridges the first gap and lets the second
        // start a hit.
        const double hold = std::sqrt(bounds[k - 1] * bounds[k]);
        const std::vector<ReportedHit> hits = hitsAt(hold);
        const HitMatch match = matchHits(hits, strokes, reading, sampleRate);
        // Only the extras are counted against the wider list. A hit on a held back stroke
        // therefore costs nothing, but earns nothing in matched either.
        const int extra = heldBack ? matchHits(hits, anyStroke, 0.0f, sampleRate).extra : match.extra;
        const long long worth = match.matched - static_cast<long long>(kExtraCost) * extra;
        const double ratio = bounds[k] / bounds[k - 1];
        // The first stretch is taken unconditionally because its worth may be negative, which
        // would never beat the initial 0. Worth sets the cost of extras: 8 matched with 1 extra
        // (5) beats 10 matched with 2 extra (4).
        if (k == 1 || worth > most || (worth == most && ratio > widest)) {
            most = worth;
            widest = ratio;
            bestHold = hold;
        }
    }
    return bestHold;
}

// The reading itself is always a candidate, so the list is never empty, even without strokes over
// it.
std::vector<LevelHold> levelCandidates(const std::vector<float>& level, const std::vector<Stroke>& strokes, float reading,
                                       double sampleRate) {
    std::vector<float> above;
    for (const Stroke& s : strokes)
        if (s.level >= reading) above.push_back(s.level);
    std::sort(above.begin(), above.end());
    std::vector<float> levels = {reading};
    const double highest = toDb(reading) + kRaiseDb;
    for (size_t k = 1; k < above.size(); ++k) {
        const double middle = 0.5 * (toDb(above[k - 1]) + toDb(above[k]));
        // The middles rise with k, so the first one beyond the limit ends the search.
        if (middle > highest) break;
        if (toDb(above[k]) - toDb(above[k - 1]) >= kClearDb) levels.push_back(static_cast<float>(fromDb(middle)));
    }
    std::vector<LevelHold> candidates;
    for (float threshold : levels) {
        LevelHold here;
        here.level = threshold;
        // Passing the reading keeps the target the same for each threshold: strokes that a higher
        // level no longer reaches still count as strokes to hit, so raising it has a price.
        here.hold = chooseHold(level, threshold, strokes, sampleRate, reading);
        // the hits of that hold, as chooseHold reads them
        std::vector<ReportedHit> hits;
        long long last = -1;
        for (size_t i = 0; i < level.size(); ++i) {
            if (!(level[i] >= threshold)) continue;
            const long long at = static_cast<long long>(i);
            // Has to follow the same rule as the run gaps in chooseHold, or the match stored here
            // would not belong to the hold chosen there.
            if (last < 0 || static_cast<double>(at - last) > here.hold) hits.push_back({at, -1, 1});
            last = at;
        }
        here.match = matchHits(hits, strokes, reading, sampleRate);
        candidates.push_back(here);
    }
    auto worth = [](const LevelHold& c) { return c.match.matched - kExtraCost * c.match.extra; };
    // The levels were built in rising order, so a stable sort leaves the lower one first when the
    // worth is equal.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const LevelHold& a, const LevelHold& b) { return worth(a) > worth(b); });
    return candidates;
}

double loudChangeDb(const std::vector<Stroke>& strokes, const std::vector<float>& filtered, double sampleRate) {
    std::vector<Stroke> loud = strokes;
    std::stable_sort(loud.begin(), loud.end(), [](const Stroke& a, const Stroke& b) { return a.level > b.level; });
    if (loud.size() > static_cast<size_t>(kLoudStrokes)) loud.resize(kLoudStrokes);
    const long long reach = std::llround(kStrokeMs * 1e-3 * sampleRate);
    const long long length = static_cast<long long>(filtered.size());
    std::vector<double> changes;
    for (const Stroke& s : loud) {
        // A stroke without level has no meaningful ratio in dB and would distort the median.
        if (!(s.level > 0.0f)) continue;
        float peak = 0.0f;
        for (long long i = std::max<long long>(0, s.frame - reach); i <= std::min(length - 1, s.frame + reach); ++i)
            peak = std::max(peak, filtered[static_cast<size_t>(i)]);
        changes.push_back(toDb(peak) - toDb(s.level));
    }
    // With no usable stroke the filter is reported as changing nothing.
    if (changes.empty()) return 0.0;
    std::sort(changes.begin(), changes.end());
    const size_t middle = changes.size() / 2;
    // An even count averages the two middle values: -12, -3, -2 and -1 dB give -2.5, so one badly
    // damped stroke hardly counts.
    return changes.size() % 2 ? changes[middle] : 0.5 * (changes[middle - 1] + changes[middle]);
}

// Returns the first match, so the cuts must come in rising order. With 100 Hz at -14 dB, 200 Hz at
// -5 and 400 Hz at -1 the result is 200. An empty list gives 0.
double bodyHz(const std::vector<CutChange>& highCuts) {
    for (const CutChange& cut : highCuts)
        if (cut.changeDb >= -kBodyDb) return cut.hz;
    return highCuts.empty() ? 0.0 : highCuts.back().hz;
}

bool firesOnDecay(const std::vector<ReportedHit>& without, const std::vector<ReportedHit>& with, double sampleRate,
                  const std::vector<bool>* onStroke) {
    const double same = kSameHitMs * 1e-3 * sampleRate;
    std::vector<double> delays;  // of each added hit after the hit before it, in ms
    // Starts at the second hit because a delay needs a hit before it; the hits of with must be in
    // time order.
    for (size_t h = 1; h < with.size(); ++h) {
        if (onStroke && h < onStroke->size() && (*onStroke)[h]) continue;
        const long long frame = with[h].frame;
        const bool known = std::any_of(without.begin(), without.end(), [&](const ReportedHit& w) {
            return std::fabs(static_cast<double>(w.frame - frame)) <= same;
        });
        // Measured from the previous hit of with, whether that one was added by the retrigger or
        // not.
        if (!known) delays.push_back(1e3 * static_cast<double>(frame - with[h - 1].frame) / sampleRate);
    }
    if (delays.size() < static_cast<size_t>(kDecayHits)) return false;
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto alike = std::count_if(delays.begin(), delays.end(), [&](double d) { return std::fabs(d - median) <= kDecaySpreadMs; });
    // Delays of 40, 40.5, 41 and 90 ms have 41 as their median here, the upper of the two middle
    // ones. Three lie within 1 ms of it, and 6 > 4 makes it decay.
    return 2 * static_cast<size_t>(alike) > delays.size();
}

int unsureScores(const std::vector<float>& scores, float share) {
    return static_cast<int>(std::count_if(scores.begin(), scores.end(), [&](float score) {
        // With a share of 0.6, scores of 0.55 and 0.65 count, while 0.9 is clear and -1 is skipped
        // as not described.
        return score >= 0.0f && std::fabs(score - share) < kUnsureScore;
    }));
}

std::vector<float> matchLevels(const std::vector<Stroke>& strokes, const std::vector<bool>& drum, float reading,
                               float floor) {
    std::vector<float> under;
    // Strokes beyond the end of drum count as not the drum's, so a shorter list is allowed.
    for (size_t s = 0; s < strokes.size(); ++s)
        if (s < drum.size() && drum[s] && strokes[s].level < reading && strokes[s].level >= floor)
            under.push_back(strokes[s].level);
    std::sort(under.begin(), under.end());
    std::vector<float> levels;
    for (size_t k = 0; k < under.size() && levels.size() < kMatchLevelsTried; ++k) {
        // With a floor of 0.01 and strokes at 0.04, 0.042 and 0.2, the lower edges are 0.02, 0.04
        // and 0.1. The middle gap is only 0.4 dB and is skipped, which leaves levels near 0.028
        // and 0.141.
        const float below = std::max(k > 0 ? under[k - 1] : floor, under[k] * kMatchGapShare);
        if (toDb(under[k]) - toDb(below) < kClearDb) continue;
        const auto middle = static_cast<float>(std::sqrt(static_cast<double>(below) * under[k]));
        if (levels.empty() || toDb(middle) - toDb(levels.back()) >= kMatchStepDb) levels.push_back(middle);
    }
    return levels;
}

}  // namespace plughost
