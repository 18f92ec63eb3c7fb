#include "trigger/engine/HitFinder.h"

#include <algorithm>
#include <cmath>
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
}  // namespace

bool HitFinder::allocate(int32 maxLatency, float sampleRate) {
    const float rate = sampleRate > 1.0f ? sampleRate : 44100.0f;
    backgroundSpan = std::max<int32>(1, static_cast<int32>(rate * 0.002f));
    rateHz = rate;
    fiveMs = std::max<int32>(1, static_cast<int32>(rate * 0.005f));
    envelopeDecay = static_cast<float>(std::exp(-1.0 / (static_cast<double>(rate) * 0.010)));
    // The window, an onset that the peak keeps moving after the crossing, and the background.
    const std::uint64_t needed = 4 * static_cast<std::uint64_t>(std::max(maxLatency, 0)) + 2 * std::uint64_t(backgroundSpan) + 64;
    std::uint64_t size = 1;
    while (size < needed) size <<= 1;
    if (size - 1 != mask || !raws) {
        std::unique_ptr<float[]> fresh(new (std::nothrow) float[size]);
        if (!fresh) return false;
        raws = std::move(fresh);
        mask = size - 1;
    }
    capacityLatency = std::max(maxLatency, 0);
    reset();
    return true;
}

void HitFinder::reset() {
    if (raws) std::fill_n(raws.get(), mask + 1, 0.0f);
    now = 0;
    on = false;
    hold = 0;
    lastOnset = -1;
    pendingCount = 0;
    envelope = top = dip = 0.0f;
    held = 0;
    peaked = false;
    lastRaw = onsetHighPass = 0.0f;
}

void HitFinder::begin(const Settings& s, std::int64_t t) {
    if (pendingCount == static_cast<int32>(sizeof pending / sizeof pending[0])) return;
    const std::int64_t windowStart = std::max(t - s.latency, lastOnset + 1);
    float background = 0.0f;
    for (std::int64_t u = std::max<std::int64_t>(windowStart - 2 * backgroundSpan, 0); u < windowStart - backgroundSpan; ++u)
        background = std::max(background, rawAt(u));
    // The raw amplitude rises sooner than the filtered detector: its peak so far counts from the
    // window's start, so that bleed early in the window stays under the hit's share.
    float peakRaw = 0.0f;
    for (std::int64_t u = windowStart; u < t; ++u) peakRaw = std::max(peakRaw, rawAt(u));
    pending[pendingCount++] = {t, windowStart, 0.0f, peakRaw, kBackgroundFactor * background, windowStart, 0, 0.0f};
}

int32 HitFinder::process(const Settings& s, const float* raw, const float* level, int32 n, Mark* marks) {
    int32 count = 0;
    if (!raws) return 0;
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
        const std::int64_t t = now;
        float x = raw[i];
        if (highPass > 0.0f) {
            onsetHighPass = highPass * (onsetHighPass + x - lastRaw);
            lastRaw = x;
            x = onsetHighPass;
        }
        const float r = std::min(std::fabs(x), 1.0f);
        raws[static_cast<size_t>(t) & mask] = r;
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
            if (a >= envelope) {
                // A hit that stood still for half its hold, and 5 ms at least, has peaked, even before
                // its envelope falls.
                if (held >= plateau) peaked = true;
                envelope = a;
                held = 0;
            } else if (held < envelopeHold) {
                ++held;
            } else {
                envelope *= envelopeDecay;
                peaked = true;
            }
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
            const float onsetLevel = std::max(kOnsetShare * p.peakRaw, p.background);
            while (p.cursor < t && rawAt(p.cursor) < onsetLevel) ++p.cursor;
            // What rose before the crossing and fell quiet again for a background span (a blip of
            // bleed) is not the hit's own rise: the onset comes after it. The scan starts again when
            // the share has grown by a tenth, so it costs a few passes over the window at most.
            if (onsetLevel > 1.1f * p.scanLevel) {
                p.scan = p.cursor;
                p.quiet = 0;
                p.scanLevel = onsetLevel;
            }
            for (const std::int64_t end = std::min(t, p.crossing); p.scan < end; ++p.scan) {
                if (rawAt(p.scan) < p.scanLevel) {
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
