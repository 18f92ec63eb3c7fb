// What a stroke looks like in its first milliseconds, so that the drum's own strokes can be told
// from the bleed of the others where their levels are alike: the energy in a dozen bands from 50 Hz
// to 12 kHz in four frames after the onset, less what each band held in the stretch just before it
// (the ringing of a stroke before, the room, the noise), so that what is described is the new sound
// and not what it sounds over; scaled to a sum of 1 over the frames held, so that the level of the
// stroke alone decides nothing. Bands in Hz and frames in ms, so that a stroke looks the same at
// every rate.
//
// The band filters run over every sample pushed and keep their energies, summed over slices of
// about 0.3 ms, for the last stretch of the input; a stroke is described from the slices nearest its
// onset once the frames after it have been pushed. The memory is taken by prepare, off the audio
// thread; push and describe neither allocate nor wait.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Types.h"
#include "trigger/engine/Lanes.h"

class StrokeFingerprint {
public:
    static constexpr int kBands = 12;
    static constexpr int kFrames = 4;  // after the onset
    // A slice is the most whole samples that 0.3 ms holds (13 at 44.1 kHz, 14 at 48, 28 at 96), so
    // that four frames and the half slice an onset may lie off the slices' grid fit into a look-ahead
    // of 10 ms at every rate.
    static constexpr float kSliceMs = 0.3f;
    static constexpr int kSlicesPerFrame = 8;   // a frame: about 2.4 ms
    static constexpr int kSlicesBefore = 16;    // the stretch before the onset: about 4.7 ms
    static constexpr float kLowestHz = 50.0f, kHighestHz = 12000.0f;
    // Frame by frame, band by band: the first frames of a description are its first entries, so
    // that a description of fewer frames is the start of a whole one.
    static constexpr int kFeatures = kFrames * kBands;
    static constexpr int index(int frame, int band) { return frame * kBands + band; }

    // The milliseconds after the onset that a whole description takes at most.
    static constexpr float windowMs() { return (kFrames * kSlicesPerFrame + 0.5f) * kSliceMs; }

    // Host thread, while the host does not process: the band filters for the rate and room for the
    // input of `longestPiece` samples pushed at once plus `longestDelayMs` by which the onsets asked
    // for may lie behind the newest sample pushed before it. Takes memory only when it needs more
    // than it holds. The room is counted in slices, which are shorter at lower rates: preparing once
    // with the lowest rate and the longest piece a host will use leaves later calls free of it.
    bool prepare(float sampleRate, int32 longestPiece, float longestDelayMs);
    void reset();

    // Audio thread: the detector's signal, undelayed. Samples that are not numbers count as silence.
    void push(const float* raw, int32 n);
    // The samples pushed since the last reset: the onsets asked for lie on this timeline.
    std::int64_t pushed() const { return now; }
    // The frames after the onset that describe would hold now (before it looks at the sound).
    int framesHeld(std::int64_t onset) const;

    // Writes the description of the stroke with its onset at `onset` and returns the frames after
    // the onset it holds: all of them once windowSamples() have been pushed after the onset, fewer
    // before, and 0 when the onset lies too far back, has not yet been pushed, or adds nothing over
    // what came before. Entries of frames it does not hold are left as they were. `strength`, when
    // given, is the root of the mean energy per sample and band that the new sound adds in the
    // frames held: how loud the stroke itself is, whatever it sounds over.
    int describe(std::int64_t onset, float* features, float* strength = nullptr) const;

    int32 sliceSamples() const { return slice; }
    int32 frameSamples() const { return kSlicesPerFrame * slice; }
    // The samples after an onset by which its whole description has been pushed.
    int32 windowSamples() const { return kFrames * kSlicesPerFrame * slice + slice / 2; }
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
    // the slice whose start lies nearest the onset
    std::int64_t sliceOf(std::int64_t onset) const { return (onset + slice / 2) / slice; }
    // the mean energy per sample of each band over the slices from..to (exclusive)
    void measure(std::int64_t from, std::int64_t to, float* density) const;

    BandGroup groups[kGroups];
    Lanes sliceSums[kGroups] = {};       // of the slice being filled
    std::unique_ptr<float[]> energies;   // kBands per slice, by slice & mask
    std::uint64_t capacity = 0;          // slices the ring holds, a power of two
    std::uint64_t mask = 0;
    std::int64_t now = 0;                // samples pushed
    int32 slice = 1, filled = 0;         // samples per slice, and in the slice being filled
    float rate = 44100.0f;
};
