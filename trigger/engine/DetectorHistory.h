// The detector over time for the editor: the audio thread folds the detector's amplitude into
// columns of kColumnSeconds each (their peak, whether a hit began in them and how loud, whether a
// hit was on) and publishes every finished column into a ring of fixed capacity; the
// editor takes the new ones at idle.
//
// One writer, one reader. The writer never waits: when the reader falls more than the capacity
// behind, the writer overwrites the oldest columns, and the reader skips what it lost, so that it
// always gets the newest. Each column is one 32-bit word, so that a word is never torn; the reader
// checks the write count after copying and drops the words the writer may have overwritten meanwhile.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "trigger/engine/Lanes.h"

class DetectorHistory {
public:
    static constexpr std::uint32_t kCapacity = 1024;  // columns; a power of two
    static constexpr float kColumnSeconds = 0.0125f;

    // A column's word: bits 0-14 the detector's peak (an amplitude of 0 to 1 in 32767 steps), 15-29
    // the peak of the hit that began in it, bit 30 a hit began, bit 31 a hit was on. Without bit 30,
    // bits 15-29 hold the peak of a stroke the finder marked and "Match" or "Key Margin" refused (0
    // for none), so that a column of an older writer, which left them 0 there, reads as it always
    // did; a column where a hit began shows that hit alone.
    static constexpr std::uint32_t kHitStart = 1u << 30;
    static constexpr std::uint32_t kHeld = 1u << 31;
    static constexpr float kSteps = 32767.0f;
    static float peakOf(std::uint32_t word) { return static_cast<float>(word & 0x7FFFu) / kSteps; }
    static float hitPeakOf(std::uint32_t word) { return static_cast<float>((word >> 15) & 0x7FFFu) / kSteps; }
    static float refusedPeakOf(std::uint32_t word) { return word & kHitStart ? 0.0f : hitPeakOf(word); }
    static std::uint32_t pack(float peak, bool hitStart, float hitPeak, bool held, float refusedPeak = 0.0f) {
        return quantize(peak) | (hitStart ? kHitStart | (quantize(hitPeak) << 15) : quantize(refusedPeak) << 15) |
               (held ? kHeld : 0u);
    }

    // The audio thread: a stroke that a gate refused began within the samples of the next push, its
    // detector at this peak (the amplitude the detection compares with the level). It is marked in
    // the column where they begin, as a hit that began within them would be.
    void refuse(float peak) {
        if (peak > refusedPeak) refusedPeak = peak;
    }

    // The audio thread: count samples of the unscaled detector, scaled by gain to the amplitude the
    // detection compares with the level, then the detection's state after them: the peak of the hit
    // that is on, 0 when none is. A hit that began within them is marked in the column where they
    // began, with the peak it had reached at their end.
    void push(const float* detector, int count, float gain, float hitPeak, float sampleRate) {
        if (count <= 0 || !detector) return;
        const float columnSamples = sampleRate * kColumnSeconds;
        const int perColumn = columnSamples >= 1.0f && columnSamples < 1.0e6f ? static_cast<int>(columnSamples + 0.5f) : 1;
        const bool hitOn = hitPeak > 0.0f;
        if (hitOn && !wasOn) {
            startPending = true;
            startPeak = hitPeak;
        }
        wasOn = hitOn;
        for (int i = 0; i < count;) {
            // A column begun at a higher sample rate ends with the first sample at the new one.
            const int room = perColumn > filled ? perColumn - filled : 1;
            const int take = room < count - i ? room : count - i;
            columnPeak = highestOf(detector + i, take, gain, columnPeak);
            columnHeld = columnHeld || hitOn;
            filled += take;
            i += take;
            if (filled >= perColumn) {  // also when the rate fell
                publish(pack(columnPeak, startPending, startPeak, columnHeld, refusedPeak));
                startPending = false;
                refusedPeak = 0.0f;
                columnPeak = 0.0f;
                columnHeld = false;
                filled = 0;
            }
        }
    }

    // For an instance that processes no audio and shows another's detector (an editor apart from
    // the audio, fed by messages): columns as read gave them there, oldest first, published as if
    // this history had made them. Its only writer then, in place of push.
    void append(const std::uint32_t* words, int count) {
        for (int i = 0; words && i < count; ++i) publish(words[i]);
    }

    // The editor: copies up to max of the newest columns that it has not taken yet (at most
    // kCapacity - 1), oldest first, into out, and returns how many. Columns older than those are
    // passed over.
    int read(std::uint32_t* out, int max) {
        if (!out || max <= 0) return 0;
        const std::uint32_t end = written.load(std::memory_order_acquire);
        std::uint32_t from = taken;
        // The oldest slot may be the one the writer is overwriting now.
        if (end - from > kCapacity - 1) from = end - (kCapacity - 1);
        if (end - from > static_cast<std::uint32_t>(max)) from = end - static_cast<std::uint32_t>(max);
        // A word read with acquire that the writer stored for a later column brings with it the count
        // the writer had stored before it, so the count read below shows that column as begun.
        for (std::uint32_t k = from; k != end; ++k) out[k - from] = slots[k & (kCapacity - 1)].load(std::memory_order_acquire);
        // Slot k is safe only while the writer has not begun on k + kCapacity, which it does once the
        // count stands at k + kCapacity.
        const std::uint32_t now = written.load(std::memory_order_relaxed);
        std::uint32_t lost = now - from >= kCapacity ? now - from - kCapacity + 1 : 0;
        if (lost > end - from) lost = end - from;
        const int count = static_cast<int>(end - from - lost);
        for (int k = 0; k < count; ++k) out[k] = out[k + static_cast<int>(lost)];
        taken = end;
        return count;
    }

    // The editor: the columns written so far, for a reader that wants to know how far behind it is.
    std::uint32_t writtenCount() const { return written.load(std::memory_order_acquire); }

private:
    // The highest of peak and |x * gain| over n samples; a NaN never raises it. Every candidate is 0 or
    // more, so four running peaks side by side end at the same highest one as a single running peak.
    static float highestOf(const float* x, int n, float gain, float peak) {
        auto raise = [](auto a, auto highest) { return pick(a > highest, a, highest); };
        int t = 0;
        if (n >= 8) {
            const Lanes g = lanes(gain, gain, gain, gain);
            Lanes highest = lanes(peak, peak, peak, peak);
            for (; t + 4 <= n; t += 4) highest = raise(magnitude(loadLanes(x + t) * g), highest);
            for (int k = 0; k < 4; ++k) peak = raise(highest[k], peak);
        }
        for (; t < n; ++t) peak = raise(std::fabs(x[t] * gain), peak);
        return peak;
    }

    static std::uint32_t quantize(float x) {
        if (!(x > 0.0f)) return 0;  // also a NaN
        if (!(x < 1.0f)) return static_cast<std::uint32_t>(kSteps);
        return static_cast<std::uint32_t>(x * kSteps + 0.5f);
    }

    void publish(std::uint32_t word) {
        const std::uint32_t k = written.load(std::memory_order_relaxed);
        // Released, so that a reader that sees the new word also sees the count that announced this
        // slot's overwrite (stored by the previous publish).
        slots[k & (kCapacity - 1)].store(word, std::memory_order_release);
        written.store(k + 1, std::memory_order_release);
    }

    std::atomic<std::uint32_t> slots[kCapacity] = {};
    std::atomic<std::uint32_t> written{0};
    // The writer's column in progress.
    float columnPeak = 0.0f;
    float startPeak = 0.0f;
    float refusedPeak = 0.0f;  // the highest refused since the column began, 0 for none
    int filled = 0;
    bool columnHeld = false;
    bool startPending = false;
    bool wasOn = false;
    // The reader's.
    std::uint32_t taken = 0;
};
