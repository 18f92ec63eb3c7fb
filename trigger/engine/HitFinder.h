// Finds the hits of the detector signal ahead of the block processing, which runs `latency` samples
// behind it when "Lookahead" is on: each hit's onset, where its own waveform first rises out of what
// came before it, and its peak in the window of `latency` samples after the onset; and, with
// "Retrigger" on, a new hit where the detector rises again after a dip while the hit before it is
// still above the level or in its hold time.
#pragma once

#include <cstdint>
#include <memory>

#include "host/vst2.h"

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

    // Host thread, while the host does not process: room for look-ahead windows of up to maxLatency.
    bool allocate(int32 maxLatency, float sampleRate);
    int32 maxLatency() const { return capacityLatency; }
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
    int32 process(const Settings& settings, const float* raw, const float* level, int32 n, Mark* marks);

private:
    struct Pending {
        std::int64_t crossing;  // undelayed time of the crossing, or of the retrigger
        std::int64_t cursor;    // the onset so far: the first sample that rose out of the background
        float peakLevel, peakRaw, background;
        std::int64_t scan;  // how far the search for a quiet span after the cursor has come
        int32 quiet;        // the samples under the share that end there
        float scanLevel;    // the share that search measures against
    };
    void begin(const Settings& s, std::int64_t t);
    float rawAt(std::int64_t t) const { return raws[static_cast<size_t>(t) & mask]; }

    std::unique_ptr<float[]> raws;  // the last samples of the onset signal, as amplitudes, by time & mask
    std::uint64_t mask = 0;
    int32 capacityLatency = 0;
    int32 backgroundSpan = 1;  // the samples before a window that tell what came before the hit
    float rateHz = 44100.0f;
    int32 fiveMs = 1;
    float envelopeDecay = 0.0f;

    std::int64_t now = 0;
    bool on = false;
    int32 hold = 0;
    std::int64_t lastOnset = -1;
    Pending pending[4];
    int32 pendingCount = 0;
    // The retrigger's envelope, its highest value in the hit and its lowest since the hit peaked.
    float envelope = 0.0f, top = 0.0f, dip = 0.0f;
    int32 held = 0;
    bool peaked = false;
    float lastRaw = 0.0f, onsetHighPass = 0.0f;  // the onset's signal: the last input, its high-pass
};
