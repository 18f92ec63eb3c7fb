// How much of the key reaches the drum's input, per band, learnt from the key's strokes: at each, the
// drum's rise over the key's rise in every band the key rose in, taken only where the stroke was all
// bleed (KeyGate decides which). Each other drum bleeds in by an amount of its own, and the gate has
// to refuse the strongest, so a band's gain is near the top of what its strokes measured: a high
// quantile over about the last 200 strokes, so that it follows a change of the microphones.
#pragma once

#include "core/Types.h"
#include "trigger/engine/Lanes.h"

class KeyBleedGains {
public:
    static constexpr int32 kBands = 4;
    // Until a band has measured enough strokes: the middle of what bleed commonly is, -10 to -30 dB.
    static constexpr float kStartDb = -20.0f;

    // Back to the start, learning.
    void reset();
    void setLearning(bool on) { learning = on; }
    bool isLearning() const { return learning; }
    // Gains as amplitudes, per band, for a preset or an analysis; setting them ends the learning.
    void set(const float* values);
    void get(float* values) const;
    Lanes lanes() const { return current; }

    // A stroke of the key that was all bleed: per band the rise of the drum's input and the key's,
    // and the bands the key rose in (the others are not measured by it).
    void observe(Lanes drumRise, Lanes keyRise, LaneMask measured);

private:
    static constexpr int32 kBins = 120;  // of the ratio, half a dB each from kLowestDb
    static constexpr float kBinDb = 0.5f;
    static constexpr float kLowestDb = -50.0f;
    static constexpr float kQuantile = 0.95f;
    static constexpr float kForget = 0.995f;  // per stroke
    static constexpr int32 kEnough = 5;        // strokes before a band's gain is its own
    void update(int32 band);
    float counts[kBands][kBins] = {};
    float total[kBands] = {};
    int32 strokes[kBands] = {};  // measured, up to kEnough
    Lanes current = Lanes{} + 0.1f;  // kStartDb
    bool learning = true;
};
