#include "trigger/engine/HitFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {
// An onset is the first sample of the window at 10 % of the hit's peak so far, and above twice what
// came before the window (bleed, noise or the ringing of the hit before), taken over a span that ends a
// span before the window, so that a hit that began before the window does not raise it.
constexpr float kOnsetShare = 0.1f;
constexpr float kBackgroundFactor = 2.0f;
// The retrigger's envelope holds its peak over a half cycle of the lowest frequency the detector
// passes (its low cut, or a low kick's 33 Hz without one), so that it bridges the gaps between the
// crests of a drum's own ringing, and only a dip of the sound itself counts; over 5 ms at least, so
// that behind a high low cut the flutter of a snare's noise is no dip either.
constexpr float kLowestDrumHz = 33.0f;
// A ringing is taken for one when the stretch before the window matches itself a period later this
// well (a normalized correlation), at a pitch up to kHighestRingHz; noise, a snare's wires or bleed of
// other drums do not, and the onset is then searched on the signal itself.
constexpr float kHighestRingHz = 400.0f;
constexpr double kRingLikeness = 0.9;
}  // namespace

bool HitFinder::allocate(int32 maxLatency, float sampleRate) {
    const float rate = sampleRate > 1.0f ? sampleRate : 44100.0f;
    // The window, an onset that the peak keeps moving after the crossing, the background, and the two
    // longest periods before it that tell a ringing.
    const auto span = static_cast<std::uint64_t>(std::max<int32>(1, static_cast<int32>(rate * 0.002f)));
    const auto period = static_cast<std::uint64_t>(std::max<int32>(2, static_cast<int32>(rate / kLowestDrumHz)));
    const std::uint64_t needed = 4 * static_cast<std::uint64_t>(std::max(maxLatency, 0)) + 2 * span + 3 * period + 64;
    std::uint64_t size = 1;
    while (size < needed) size <<= 1;
    if (size - 1 != mask || !signals) {
        std::unique_ptr<float[]> fresh(new (std::nothrow) float[size]);
        if (!fresh) return false;
        signals = std::move(fresh);
        mask = size - 1;
    }
    capacityLatency = std::max(maxLatency, 0);
    allocatedRate = rate;
    setRate(rate);
    reset();
    return true;
}

void HitFinder::setRate(float sampleRate) {
    // Above the rate allocated for, the spans of that rate, which the memory holds.
    const float rate = std::min(sampleRate > 1.0f ? sampleRate : 44100.0f, allocatedRate > 0.0f ? allocatedRate : 44100.0f);
    backgroundSpan = std::max<int32>(1, static_cast<int32>(rate * 0.002f));
    shortestPeriod = std::max<int32>(2, static_cast<int32>(rate / kHighestRingHz));
    longestPeriod = std::max<int32>(shortestPeriod, static_cast<int32>(rate / kLowestDrumHz));
    sumStride = std::max<int32>(1, static_cast<int32>(rate / 48000.0f));
    rateHz = rate;
    fiveMs = std::max<int32>(1, static_cast<int32>(rate * 0.005f));
    envelopeDecay = static_cast<float>(std::exp(-1.0 / (static_cast<double>(rate) * 0.010)));
}

void HitFinder::reset() {
    if (signals) std::fill_n(signals.get(), mask + 1, 0.0f);
    now = 0;
    on = false;
    hold = 0;
    lastOnset = -1;
    lastRingSearch = std::numeric_limits<std::int64_t>::min() / 2;
    pendingCount = 0;
    envelope = top = dip = 0.0f;
    held = 0;
    peaked = false;
    lastRaw = onsetHighPass = 0.0f;
}

// The period and decay of a ringing in the stretch before `end`, after the last onset: the zero
// crossings of the last two periods give the period roughly; the best match of the last period
// with the one before, within a sixteenth of that, gives it exactly, found coarsely first and then to
// the sample, so that a search costs some tens of thousands of products at most (its sums take every
// sample up to 48 kHz, every second at 96 kHz and so on).
HitFinder::Ring HitFinder::findRing(std::int64_t end) const {
    const std::int64_t start = std::max<std::int64_t>({end - 2 * longestPeriod, lastOnset + 1, 0});
    if (end - start < 2 * shortestPeriod) return {};
    float top = 0.0f;
    for (std::int64_t u = start; u < end; ++u) top = std::max(top, rawAt(u));
    if (!(top > 0.0f)) return {};
    const float hysteresis = 0.25f * top;
    // The upward zero crossings and the downward ones, the last three of each, the latest first:
    // each pair of crossings two periods apart gives the period, and the two together give it the
    // same for the signal and its inversion (a snare's bottom microphone, a kick's outside one).
    std::int64_t up[3] = {-1, -1, -1}, down[3] = {-1, -1, -1};
    auto note = [](std::int64_t* crossings, std::int64_t u) {
        crossings[2] = crossings[1];
        crossings[1] = crossings[0];
        crossings[0] = u;
    };
    bool armedUp = false, armedDown = false;
    for (std::int64_t u = start; u < end; ++u) {
        const float x = signalAt(u);
        if (x < -hysteresis) armedUp = true;
        if (x > hysteresis) armedDown = true;
        if (armedUp && x > 0.0f) {
            armedUp = false;
            note(up, u);
        }
        if (armedDown && x < 0.0f) {
            armedDown = false;
            note(down, u);
        }
    }
    const std::int64_t upSpan = up[2] >= 0 ? up[0] - up[2] : -1, downSpan = down[2] >= 0 ? down[0] - down[2] : -1;
    if (upSpan < 0 && downSpan < 0) return {};
    const auto rough = static_cast<int32>(upSpan >= 0 && downSpan >= 0 ? (upSpan + downSpan) / 4 : std::max(upSpan, downSpan) / 2);
    const int32 lowest = rough - rough / 16, highest = rough + rough / 16;
    if (rough < shortestPeriod || rough > longestPeriod || end - 2 * highest < start) return {};
    Ring best;
    double bestLikeness = kRingLikeness;
    auto match = [&](int32 period) {
        double cross = 0.0, now = 0.0, before = 0.0;
        for (std::int64_t u = end - period; u < end; u += sumStride) {
            const double x = signalAt(u), y = signalAt(u - period);
            cross += x * y;
            now += x * x;
            before += y * y;
        }
        if (!(before > 0.0) || !(now > 0.0)) return;
        const double likeness = cross / std::sqrt(now * before);
        if (likeness > bestLikeness) {
            bestLikeness = likeness;
            best = {period, static_cast<float>(cross / before)};
        }
    };
    // In strides of a 64th of the period, then an eighth of that around the best, then single samples.
    int32 stride = std::max(1, rough / 64);
    for (int32 period = lowest; period <= highest; period += stride) match(period);
    while (best.period > 0 && stride > 1) {
        const int32 around = best.period, finer = std::max(1, stride / 8);
        for (int32 period = std::max(lowest, around - stride + finer); period < std::min(highest + 1, around + stride); period += finer)
            if (period != around) match(period);
        stride = finer;
    }
    return best;
}

void HitFinder::begin(const Settings& s, std::int64_t t) {
    if (pendingCount == static_cast<int32>(sizeof pending / sizeof pending[0])) return;
    const std::int64_t windowStart = std::max(t - s.latency, lastOnset + 1);
    const std::int64_t backgroundEnd = windowStart - backgroundSpan;
    auto highest = [&](std::int64_t from, auto measure) {
        float top = 0.0f;
        for (std::int64_t u = std::max<std::int64_t>(from, 0); u < backgroundEnd; ++u) top = std::max(top, measure(u));
        return top;
    };
    Pending p{};
    p.background = kBackgroundFactor * highest(backgroundEnd - backgroundSpan, [&](std::int64_t u) { return rawAt(u); });
    // The raw amplitude rises sooner than the filtered detector: its peak so far counts from the
    // window's start, so that bleed early in the window stays under the hit's share.
    for (std::int64_t u = windowStart; u < t; ++u) p.peakRaw = std::max(p.peakRaw, rawAt(u));
    // Where what came before stands over the hit's share, it may be a ringing: the onset is then also
    // where the signal first departs from it by twice what it departed before the window. Searched
    // once in 5 ms at most, so that a level crossed again and again costs no more.
    if (s.latency > 0 && p.background > kOnsetShare * p.peakRaw && t - lastRingSearch >= fiveMs) {
        lastRingSearch = t;
        p.ring = findRing(backgroundEnd);
        if (p.ring.period > 0) {
            p.ringBackground = kBackgroundFactor *
                               highest(backgroundEnd - backgroundSpan, [&](std::int64_t u) { return departureAt(p.ring, u); });
        }
    }
    p.crossing = t;
    p.cursor = p.scan = windowStart;
    pending[pendingCount++] = p;
}

void HitFinder::followEnvelope(float a, int32 envelopeHold, int32 plateau) {
    if (a >= envelope) {
        // A hit that stood still for half its hold, and 5 ms at least, has peaked, even before its
        // envelope falls.
        if (held >= plateau) peaked = true;
        envelope = a;
        held = 0;
    } else if (held < envelopeHold) {
        ++held;
    } else {
        envelope *= envelopeDecay;
        peaked = true;
    }
}

template <bool kQuietRuns>
int32 HitFinder::run(const Settings& s, const float* raw, const float* level, int32 n, Mark* marks) {
    int32 count = 0;
    if (!signals) return 0;
    const int32 latency = std::clamp(s.latency, 0, capacityLatency);
    Settings settings = s;
    settings.latency = latency;
    const float lowest = std::max(s.lowestFrequency, kLowestDrumHz / rateHz);
    const int32 envelopeHold = std::max(fiveMs, static_cast<int32>(0.5f / lowest));
    const int32 plateau = std::max(envelopeHold / 2, fiveMs);
    // The onset is searched on the input through a first-order high-pass at the detector's low cut:
    // it takes out the low bleed the low cut is there for (a kick under a snare's ghost notes) without
    // delaying the rise, as the detector's own, steeper filters would.
    const float highPass = s.lowestFrequency > 0.0f ? std::exp(-6.2831853f * s.lowestFrequency) : 0.0f;
    for (int32 i = 0; i < n; ++i, ++now) {
        if constexpr (kQuietRuns) {
            if (!on && hold == 0 && pendingCount == 0) {
                // Nothing but the onset signal and the retrigger's envelope changes until the level is
                // reached.
                int32 end = i;
                while (end < n && !(level[end] >= s.threshold)) ++end;
                const bool retrigger = s.retriggerRatio > 0.0f;
                for (; i < end; ++i, ++now) {
                    float x = raw[i];
                    if (highPass > 0.0f) {
                        onsetHighPass = highPass * (onsetHighPass + x - lastRaw);
                        lastRaw = x;
                        x = onsetHighPass;
                    }
                    signals[static_cast<size_t>(now) & mask] = std::clamp(x, -1.0f, 1.0f);
                    if (retrigger) followEnvelope(level[i], envelopeHold, plateau);
                }
                if (i == n) break;
            }
        }
        const std::int64_t t = now;
        float x = raw[i];
        if (highPass > 0.0f) {
            onsetHighPass = highPass * (onsetHighPass + x - lastRaw);
            lastRaw = x;
            x = onsetHighPass;
        }
        x = std::clamp(x, -1.0f, 1.0f);
        signals[static_cast<size_t>(t) & mask] = x;
        const float r = std::fabs(x);
        const float a = level[i];

        // The detection, as the processing does it, on the undelayed signal.
        bool started = false;
        if (a >= s.threshold) {
            if (!on) {
                on = true;
                started = true;
                begin(settings, t);
            }
            hold = s.holdSamples;
        }
        if (s.retriggerRatio > 0.0f) {
            followEnvelope(a, envelopeHold, plateau);
            if (started) {
                top = dip = envelope;
                peaked = false;
            } else if (on) {
                if (peaked && envelope >= dip * s.retriggerRatio && envelope * s.retriggerRatio >= top &&
                    a >= s.threshold) {
                    begin(settings, t);
                    top = dip = envelope;
                    peaked = false;
                } else if (envelope > top) {
                    // Still rising towards its peak; or, once it peaked, rising past the top without
                    // yet the set amount over the dip (a flam's main stroke over its grace note), and
                    // the dip stays the measure.
                    if (!peaked) dip = envelope;
                    top = envelope;
                } else {
                    dip = std::min(dip, envelope);
                }
            }
        }

        // Each hit waiting for its onset: the peak grows, and the onset moves on past what stays under
        // its share of the peak. It is due once the processing reaches it, `latency` samples behind.
        for (int32 k = 0; k < pendingCount;) {
            Pending& p = pending[k];
            p.peakLevel = std::max(p.peakLevel, a);
            p.peakRaw = std::max(p.peakRaw, r);
            const float share = kOnsetShare * p.peakRaw;
            while (p.cursor < t && !risen(p, p.cursor, share)) ++p.cursor;
            // What rose before the crossing and fell quiet again for a background span (a blip of
            // bleed) is not the hit's own rise: the onset comes after it. The scan starts again when
            // the share has grown by a tenth, so it costs a few passes over the window at most.
            if (share > 1.1f * p.scanShare) {
                p.scan = p.cursor;
                p.quiet = 0;
                p.scanShare = share;
            }
            for (const std::int64_t end = std::min(t, p.crossing); p.scan < end; ++p.scan) {
                if (!risen(p, p.scan, p.scanShare)) {
                    ++p.quiet;
                } else {
                    if (p.quiet >= backgroundSpan) p.cursor = std::max(p.cursor, p.scan);
                    p.quiet = 0;
                }
            }
            // At the latest a latency after the crossing: the onset is then the crossing itself.
            if (p.cursor + latency > t && p.crossing + latency > t) {
                ++k;
                continue;
            }
            p.cursor = std::min(p.cursor, t - latency);
            const float amplitude = std::max(p.peakLevel, s.threshold);
            const int32 untilCrossing = static_cast<int32>(std::max<std::int64_t>(p.crossing - p.cursor, 0));
            if (count > 0 && marks[count - 1].frame == i) {
                marks[count - 1].amplitude = std::max(marks[count - 1].amplitude, amplitude);
            } else if (count < kMaxMarks) {
                marks[count++] = {i, amplitude, untilCrossing};
            }
            lastOnset = p.cursor;
            std::copy(pending + k + 1, pending + pendingCount, pending + k);
            --pendingCount;
        }

        if (hold == 0)
            on = false;
        else
            --hold;
    }
    return count;
}

template int32 HitFinder::run<true>(const Settings&, const float*, const float*, int32, Mark*);
template int32 HitFinder::run<false>(const Settings&, const float*, const float*, int32, Mark*);
