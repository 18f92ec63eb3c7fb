// Finds the hits of the detector signal ahead of the block processing, which runs `latency` samples
// behind it when "Lookahead" is on: each hit's onset, where its own waveform first rises out of what
// came before it, and its peak in the window of `latency` samples after the onset; and, with
// "Retrigger" on, a new hit where the detector rises again after a dip while the hit before it is
// still above the level or in its hold time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/Types.h"

class HitFinder {
public:
    // A hit due at `frame` of the piece (on the processing's delayed timeline), at the detector
    // amplitude of its peak; the hold runs from the detector's crossing, `untilCrossing` samples later.
    struct Mark {
        int32 frame;
        float amplitude;
        int32 untilCrossing;
    };
    static constexpr int32 kMaxMarks = 64;

    // Host thread, while the host does not process: room for look-ahead windows of up to maxLatency
    // samples at rates up to sampleRate, and the rate set to that.
    bool allocate(int32 maxLatency, float sampleRate);
    int32 maxLatency() const { return capacityLatency; }
    // The rate the spans and periods are worked out for, at most the one allocated for; no memory is
    // taken, so the audio thread may change it.
    void setRate(float sampleRate);
    void reset();

    struct Settings {
        int32 latency;
        int32 holdSamples;
        float threshold;
        float retriggerRatio;  // the rise over the dip that starts a new hit; 0: off
        float lowestFrequency;  // the detector's low cut as a fraction of the rate, 0 when off
    };
    // One piece: raw[i] the detector's signal before its filters and level[i] its amplitude after
    // them, both undelayed. Writes the marks due in the piece, in order, and returns how many.
    int32 process(const Settings& settings, const float* raw, const float* level, int32 n, Mark* marks) {
        return run<true>(settings, raw, level, n, marks);
    }
    // The same a sample at a time throughout: what process is held to.
    int32 processPlain(const Settings& settings, const float* raw, const float* level, int32 n, Mark* marks) {
        return run<false>(settings, raw, level, n, marks);
    }

private:
    // What came before a hit may be the ringing of a drum, the hit before or another: a stretch that
    // repeats itself a period later, a little softer. The hit's rise then shows sooner where the signal
    // departs from what it was a period before, times that decay, than where it stands out of the
    // ringing's crests; the onset is where either shows first.
    struct Ring {
        int32 period = 0;  // 0: none found
        float decay = 0.0f;
    };
    struct Pending {
        std::int64_t crossing = 0;  // undelayed time of the crossing, or of the retrigger
        std::int64_t cursor = 0;    // the onset so far: the first sample that rose out of the background
        float peakLevel = 0.0f, peakRaw = 0.0f;
        float background = 0.0f;      // what the signal must stand over, from what came before
        Ring ring;
        float ringBackground = 0.0f;  // what its departure from the ringing must stand over
        std::int64_t scan = 0;  // how far the search for a quiet span after the cursor has come
        int32 quiet = 0;        // the samples under the share that end there
        float scanShare = 0.0f; // the share that search measures against
    };
    // kQuietRuns: where no hit is on and none waits for its onset, the samples under the level only go
    // into the onset signal and the retrigger's envelope, and a run of them is passed so.
    template <bool kQuietRuns>
    int32 run(const Settings& settings, const float* raw, const float* level, int32 n, Mark* marks);
    void begin(const Settings& s, std::int64_t t);
    // The retrigger's envelope after a sample at level a: it holds its peak envelopeHold samples, then
    // decays; a hit that stood still for `plateau` has peaked.
    void followEnvelope(float a, int32 envelopeHold, int32 plateau);
    Ring findRing(std::int64_t end) const;
    float signalAt(std::int64_t t) const { return signals[static_cast<size_t>(t) & mask]; }
    float rawAt(std::int64_t t) const { return std::fabs(signalAt(t)); }
    // how far the onset signal at t departs from the ringing
    float departureAt(const Ring& ring, std::int64_t t) const {
        return std::fabs(signalAt(t) - ring.decay * signalAt(t - ring.period));
    }
    // whether the pending hit has risen at t: over its share and what came before
    bool risen(const Pending& p, std::int64_t t, float share) const {
        return rawAt(t) >= std::max(share, p.background) ||
               (p.ring.period > 0 && departureAt(p.ring, t) >= std::max(share, p.ringBackground));
    }

    std::unique_ptr<float[]> signals;  // the last samples of the onset signal, by time & mask
    std::uint64_t mask = 0;
    int32 capacityLatency = 0;
    int32 backgroundSpan = 1;  // the samples before a window that tell what came before the hit
    int32 shortestPeriod = 1, longestPeriod = 1;  // of a ringing, from its highest and lowest pitch
    int32 sumStride = 1;                          // the samples its match takes, one in sumStride
    float rateHz = 44100.0f;
    float allocatedRate = 0.0f;
    int32 fiveMs = 1;
    float envelopeDecay = 0.0f;

    std::int64_t now = 0;
    bool on = false;
    int32 hold = 0;
    std::int64_t lastOnset = -1;
    std::int64_t lastRingSearch = 0;
    Pending pending[4];
    int32 pendingCount = 0;
    // The retrigger's envelope, its highest value in the hit and its lowest since the hit peaked.
    float envelope = 0.0f, top = 0.0f, dip = 0.0f;
    int32 held = 0;
    bool peaked = false;
    float lastRaw = 0.0f, onsetHighPass = 0.0f;  // the onset's signal: the last input, its high-pass
};
