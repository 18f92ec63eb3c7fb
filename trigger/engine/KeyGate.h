// Tells, for a hit the detector found, whether the stroke is the drum's own or bleed of the other
// drums, from a key input that carries the other microphones (or a sum of them). Both inputs are
// split into four bands and followed by an envelope in each. In each band, the stroke is what the
// drum's envelope rises by over where it stood before the onset (the ringing of the hits before is
// not the stroke), and what the key predicts of it is the key's rise in the band, over the same
// stretch and the few milliseconds before it (the other drums reach their own microphones first and
// the drum's 0.5 to 3 ms later), times the bleed gain of the band. The stroke is the drum's own where,
// in a band that carries a fair part of it, it stands over the prediction by the margin.
//
// Settings in, verdicts out, no knowledge of the effect. Everything it keeps is in the object: the
// audio thread never allocates, locks or waits here.
#pragma once

#include <cstdint>

#include "core/Types.h"
#include "trigger/engine/KeyBands.h"
#include "trigger/engine/KeyBleedGains.h"
#include "trigger/engine/Lanes.h"

class KeyGate {
public:
    static constexpr int32 kBands = KeyBands::kBands;
    // The bleed may reach the drum's microphone this long after the key shows it.
    static constexpr float kKeyLeadMs = 3.5f;
    // A stroke is judged over this much of it at most; the caller's window (its look-ahead) may be shorter.
    static constexpr float kLongestWindowMs = 10.0f;
    static constexpr float kHighestRate = 384000.0f;

    // Host thread, while the host does not process; takes no memory, at any rate up to kHighestRate.
    void setRate(float sampleRate);
    // Forgets the inputs (not the bleed gains).
    void reset();

    // Audio thread: a piece of the drum's input and of the key (mono each, a sum of their channels, not
    // delayed), in time with each other.
    void process(const float* drum, const float* key, int32 n);
    // Samples processed since the reset: the time base of onsets.
    std::int64_t time() const { return now; }

    // How far, in dB, the stroke whose onset lay at `onset` stands over what the key predicts, in the
    // band where it stands highest, judged over `window` samples after the onset (at least a frame, at
    // most kLongestWindowMs, no more than were processed): 20 dB at most, where the key was silent.
    // perBand, when given, takes each band's figure.
    float excessDb(std::int64_t onset, int32 window, float* perBand = nullptr) const;
    // Whether that stroke is the drum's own at this margin; every stroke is at a margin of 0 (off).
    bool owns(std::int64_t onset, int32 window, float marginDb) const {
        return !(marginDb > 0.0f) || excessDb(onset, window) >= marginDb;
    }

    // The bleed gain of each band: learnt from the key's strokes as the gate runs, or set.
    KeyBleedGains& bleedGains() { return gains; }
    const KeyBleedGains& bleedGains() const { return gains; }

    static void (*debugLearn)(std::int64_t sample, Lanes drum, Lanes key, LaneMask informative);
    mutable float debugDrum[4], debugKey[4], debugBefore[4];

private:
    // The envelopes of both inputs in frames of a quarter millisecond: their highest in each.
    static constexpr int32 kFrames = 512;  // a power of two, 128 ms
    static constexpr float kFrameMs = 0.25f;
    struct Frame {
        Lanes drum;
        Lanes key;
        float keySum;  // of the key's bands, where the key's strokes are found
    };
    const Frame& frameAt(std::int64_t f) const { return frames[static_cast<size_t>(f) & (kFrames - 1)]; }
    struct Rises {
        Lanes drum, key;
        Lanes drumBefore, keyBefore;
    };
    // From frame `first` to `last`: how far the drum's envelope rose over the frame before `first`,
    // and the key's over the frame before `keyFirst`, to their highest.
    Rises risesOver(std::int64_t first, std::int64_t keyFirst, std::int64_t last) const;
    float excessOf(const Rises& rises, float standOut, float* perBand) const;
    void finishFrame();
    void learnFrom(std::int64_t keyOnset);

    KeyBands drumBands, keyBands;
    KeyBleedGains gains;
    Frame frames[kFrames] = {};
    float rateHz = 44100.0f;
    int32 hop = 11;         // samples in a frame
    int32 leadFrames = 14;  // frames the key may lead by
    int32 windowFrames = 40;
    int32 slackFrames = 0;
    int32 strokeFrames = 20;  // what the learning takes of a key's stroke after its onset
    Lanes beforeFrames = Lanes{} + 1.0f;  // per band, the frames that tell where an input stood before a stroke
    int32 longestBefore = 1;
    int32 filled = 0;         // samples of the frame under way
    Lanes drumPeak{}, keyPeak{};
    std::int64_t now = 0;
    std::int64_t framesDone = 0;  // frames complete
    std::int64_t keyOnset = -1;   // the key's last stroke, until the learning has taken it
    std::int64_t lastKeyOnset = -1000;
};
