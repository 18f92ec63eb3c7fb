// One signal split into four bands, each followed by an envelope: the band's magnitude at its peak,
// falling with a time of its own, longer in the lower bands, where a half cycle lasts longer. The
// bands are the four lanes of a vector, each a second-order filter of the Audio EQ Cookbook
// (R. Bristow-Johnson): a low-pass, two band-passes and a high-pass. The drum's input and the key go
// through the same bands, so that a copy of the key, delayed and scaled, has the key's envelope
// delayed and scaled by as much.
#pragma once

#include "core/Types.h"
#include "trigger/engine/Lanes.h"

class KeyBands {
public:
    static constexpr int32 kBands = 4;
    // Between the kick's body, the bodies of snare and toms, their overtones and attacks, and the
    // snare's wires and the cymbals.
    static constexpr float kEdgesHz[kBands - 1] = {150.0f, 600.0f, 4000.0f};

    void configure(float sampleRate);
    void reset() { x1 = x2 = y1 = y2 = envelope = Lanes{}; }

    Lanes step(float x) {
        const Lanes in = Lanes{} + x;
        const Lanes y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + 1e-24f;  // keeps silence out of denormals
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        envelope = atLeast(magnitude(y), envelope * fall);
        return envelope;
    }

private:
    Lanes b0{}, b1{}, b2{}, a1{}, a2{};
    Lanes fall{};
    Lanes x1{}, x2{}, y1{}, y2{}, envelope{};
};
