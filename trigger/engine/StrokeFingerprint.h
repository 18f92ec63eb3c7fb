// What a stroke looks like in its first milliseconds, so that the drum's own strokes can be told
// from the bleed of the others where their levels are alike: the energy in a dozen bands from 50 Hz
// to 12 kHz in four frames after the onset, less what each band held in the stretch just before it
// (the ringing of a stroke before, the room, the noise), so that what is described is the new sound
// and not what it sounds over; scaled to a sum of 1 over the frames held, so that the level of the
// stroke alone decides nothing. Bands in Hz and frames in ms, so that a stroke looks the same at
// every rate.
//
// The band filters run over every sample pushed and keep their energies for the last stretch of
// the input; a stroke is described from them once the frames after its onset have been pushed. The
// memory is taken by prepare, off the audio thread; push and describe neither allocate nor wait.
#pragma once

#include <cstdint>
#include <memory>

#include "host/vst2.h"
#include "trigger/engine/Lanes.h"

class StrokeFingerprint {
public:
    static constexpr int kBands = 12;
    static constexpr int kFrames = 4;  // after the onset
    static constexpr float kFrameMs = 2.5f;
    static constexpr float kBeforeMs = 5.0f;  // the stretch before the onset
    static constexpr float kLowestHz = 50.0f, kHighestHz = 12000.0f;
    // Frame by frame, band by band: the first frames of a description are its first entries, so
    // that a description of fewer frames is the start of a whole one.
    static constexpr int kFeatures = kFrames * kBands;
    static constexpr int index(int frame, int band) { return frame * kBands + band; }

    // The milliseconds after the onset that a whole description takes.
    static constexpr float windowMs() { return kFrames * kFrameMs; }

    // Host thread, while the host does not process: the band filters for the rate and room for the
    // input of `longestPiece` samples pushed at once plus `longestDelayMs` by which the onsets asked
    // for may lie behind the newest sample pushed before it. Takes memory only when it needs more
    // than it holds, so that preparing once for the highest rate leaves later calls free of it.
    bool prepare(float sampleRate, int32 longestPiece, float longestDelayMs);
    void reset();

    // Audio thread: the detector's signal, undelayed. Samples that are not numbers count as silence.
    void push(const float* raw, int32 n);
    // The samples pushed since the last reset: the onsets asked for lie on this timeline.
    std::int64_t pushed() const { return now; }

    // Writes the description of the stroke with its onset at `onset` and returns the frames after
    // the onset it holds, all of them once kFrames frames have been pushed since the onset, fewer
    // before, and 0 when the onset lies too far back, has not yet been pushed, or adds nothing over
    // what came before. Entries of frames it does not hold are left as they were. `strength`, when
    // given, is the root of the mean energy per sample and band that the new sound adds in the
    // frames held: how loud the stroke itself is, whatever it sounds over.
    int describe(std::int64_t onset, float* features, float* strength = nullptr) const;

    int32 frameSamples() const { return frameLength; }
    int32 beforeSamples() const { return beforeLength; }
    float sampleRate() const { return rate; }

private:
    static constexpr int kGroups = kBands / 4;
    static_assert(kBands % 4 == 0, "the bands run four at a time in the lanes of a vector");
    // A band-pass of constant peak gain, transposed direct form II; b2 is -b0 and b1 zero. Its
    // energy is y'² + ((y - cos(w0) y') / sin(w0))², y' the output before: for a sine at the band's
    // centre that is its amplitude squared at every sample, so that a ringing drum's energy does not
    // swing with its waveform and what a stroke adds over it shows. (Written so, rather than as
    // y² + y'² - 2 cos(w0) y y', it keeps its precision in the lowest bands at high rates.)
    struct BandGroup {
        Lanes b0{}, a1{}, a2{};
        Lanes cosine{}, overSine{};
        Lanes s1{}, s2{}, last{};
    };
    // the energies of the samples from..to (exclusive), summed per band into four lanes each
    void sum(std::int64_t from, std::int64_t to, Lanes* out) const;

    BandGroup groups[kGroups];
    std::unique_ptr<float[]> energies;  // kBands per sample, by time & mask
    std::uint64_t capacity = 0;         // samples the ring holds, a power of two
    std::uint64_t mask = 0;
    std::int64_t now = 0;
    int32 frameLength = 1, beforeLength = 1;
    float rate = 44100.0f;
};
