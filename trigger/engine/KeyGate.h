// Tells, for a hit the detector found, whether the stroke is the drum's own or bleed of the other
// drums, from a key input that carries the other microphones (or a sum of them).
//
// Both inputs go through the same four bands (KeyBands), whose envelopes are kept in frames of a
// quarter millisecond. In each band the stroke is how far the drum's envelope rises over where it
// stood before the onset: the ringing of the hits before is not the stroke. What the key predicts of
// that rise is the key's own rise in the band, in the frames that may lead (the other drums reach
// their own microphones first and this one 0.5 to 3 ms later), times the band's bleed gain. The
// stroke is the drum's own where, in some band and at some frame of its first milliseconds, it stands
// over that prediction by the margin. The bleed gains are learnt from the key's strokes as the gate
// runs (KeyBleedGains), or set.
//
// Settings in, verdicts out, no knowledge of the effect. Memory is taken on the host thread
// (allocate); the audio thread never allocates, locks or waits here.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Types.h"
#include "trigger/engine/KeyBands.h"
#include "trigger/engine/KeyBleedGains.h"
#include "trigger/engine/Lanes.h"

class KeyGate {
public:
    static constexpr int32 kBands = KeyBands::kBands;
    // A stroke where the key was silent stands this far over it, and so does one that cannot be
    // judged (not processed yet, or older than the memory): the gate never drops a hit it did not see.
    static constexpr float kCeilingDb = 20.0f;
    // A stroke is judged over this much of it at most.
    static constexpr float kLongestWindowMs = 10.0f;
    static constexpr float kLowestRate = 8000.0f, kHighestRate = 384000.0f;

    // Host thread, while the host does not process: memory for judging onsets up to `longestAgo`
    // samples before the end of the last piece processed (the longest piece, plus the longest
    // look-ahead), at this rate. Forgets the inputs, not the bleed gains. False when memory ran out.
    bool allocate(float sampleRate, int32 longestAgo);
    // Forgets the inputs, not the bleed gains.
    void reset();

    // Audio thread: a piece of the drum's input and of the key, mono each (a sum of their channels),
    // undelayed and in time with each other.
    void process(const float* drum, const float* key, int32 n);
    // Samples processed since the reset: the time base of onsets.
    std::int64_t time() const { return now; }

    // Audio thread: how far, in dB, the stroke whose onset lay at `onset` stands over what the key
    // predicts, judged over the `window` samples after the onset (the look-ahead; at least the frame
    // of the onset, at most kLongestWindowMs, no more than were processed). perBand, when given,
    // takes each band's figure.
    float excessDb(std::int64_t onset, int32 window, float* perBand = nullptr) const;
    // Whether that stroke is the drum's own at this margin: at a margin of 0 (off) every stroke is.
    bool owns(std::int64_t onset, int32 window, float marginDb) const {
        return !(marginDb > 0.0f) || excessDb(onset, window) >= marginDb;
    }

    KeyBleedGains& bleedGains() { return gains; }
    const KeyBleedGains& bleedGains() const { return gains; }

private:
    struct Frame {
        Lanes drum;    // each band's envelope at its highest in the frame
        Lanes key;
        float keySum;  // of the key's bands: where its strokes are found
    };
    // A frame kept, or the one under way.
    Frame frameAt(std::int64_t f) const {
        return f < framesDone ? frames[static_cast<size_t>(f) & mask] : Frame{drumPeak, keyPeak, 0.0f};
    }
    // Where each input stood before frame `end`: its envelope at its highest over beforeFrames.
    Lanes drumBefore(std::int64_t end) const;
    Lanes keyBefore(std::int64_t end) const;
    void finishFrame();
    void learnFrom(std::int64_t keyOnset);

    KeyBands drumBands, keyBands;
    KeyBleedGains gains;
    std::unique_ptr<Frame[]> frames;
    std::uint64_t mask = 0;
    std::int64_t capacity = 0;  // frames kept
    int32 hop = 11;           // samples in a frame
    int32 leadFrames = 14;    // how many frames the key may lead by
    int32 slackFrames = 6;    // how much earlier still the key's level before a stroke is taken
    int32 beforeFrames = 60;  // the span that tells where an input stood before a stroke
    int32 windowFrames = 40;
    int32 strokeFrames = 20;  // what the learning takes of a key's stroke after its onset
    int32 riseFrames = 4;     // the time the key's envelope doubles in at a stroke
    int32 filled = 0;         // samples in the frame under way
    Lanes drumPeak{}, keyPeak{};
    std::int64_t now = 0;
    std::int64_t framesDone = 0;  // frames complete
    std::int64_t keyOnset = -1;   // the key's stroke under way, until the learning has taken it
    std::int64_t lastKeyOnset = 0;  // the last that was found, taken or not
};
