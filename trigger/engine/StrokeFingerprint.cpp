#include "trigger/engine/StrokeFingerprint.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "trigger/engine/DenormalGuard.h"

namespace {
// Each band some 0.6 octave wide, a little narrower than the bands lie apart (0.72 octave), so
// that the bands of a kick and of a floor tom, or of a snare's body and of a tom, part; narrower
// bands would build their energy too slowly for the first milliseconds (2Q / w0 is 16 ms at 50 Hz).
constexpr double kBandQ = 2.5;
// Under this mean energy per sample and band (about -140 dB) a stroke adds nothing to describe.
constexpr float kSilence = 1e-14f;
// Far above any level a detector reaches with the most pre-gain; past it the input is not a signal.
constexpr float kLoudest = 64.0f;
}  // namespace

bool StrokeFingerprint::prepare(float sampleRate, int32 longestPiece, float longestDelayMs) {
    const float r = sampleRate > 1.0f && sampleRate < 1.0e7f ? sampleRate : 44100.0f;
    rate = r;
    slice = std::max<int32>(1, static_cast<int32>(r * kSliceMs / 1000.0f));
    const double ratio = std::pow(static_cast<double>(kHighestHz) / kLowestHz, 1.0 / (kBands - 1));
    for (int band = 0; band < kBands; ++band) {
        // Bands the rate cannot hold sit just under its half, where they still hear what is there.
        const double hz = std::min(kLowestHz * std::pow(ratio, band), 0.45 * r);
        const double w0 = 2.0 * 3.14159265358979323846 * hz / r;
        const double alpha = std::sin(w0) / (2.0 * kBandQ);
        BandGroup& g = groups[band / 4];
        g.b0[band % 4] = static_cast<float>(alpha / (1.0 + alpha));
        g.a1[band % 4] = static_cast<float>(-2.0 * std::cos(w0) / (1.0 + alpha));
        g.a2[band % 4] = static_cast<float>((1.0 - alpha) / (1.0 + alpha));
        g.cosine[band % 4] = static_cast<float>(std::cos(w0));
        g.overSine[band % 4] = static_cast<float>(1.0 / std::sin(w0));
    }
    // The slices of a piece, of the delay, of the stretch before and the frames after an onset.
    const double delay = std::clamp<double>(longestDelayMs, 0.0, 1000.0);
    const std::uint64_t samples = static_cast<std::uint64_t>(std::max(longestPiece, 0)) +
                                  static_cast<std::uint64_t>(std::ceil(r * delay / 1000.0));
    const std::uint64_t needed = samples / static_cast<std::uint64_t>(slice) + kSlicesBefore + kFrames * kSlicesPerFrame + 4;
    std::uint64_t size = 1;
    while (size < needed) size <<= 1;
    if (size > capacity || !energies) {
        std::unique_ptr<float[]> fresh(new (std::nothrow) float[size * kBands]);
        if (!fresh) return false;
        energies = std::move(fresh);
        capacity = size;
    }
    mask = capacity - 1;
    reset();
    return true;
}

void StrokeFingerprint::reset() {
    if (energies) std::fill_n(energies.get(), capacity * kBands, 0.0f);
    for (BandGroup& g : groups) g.s1 = g.s2 = g.last = Lanes{};
    for (Lanes& s : sliceSums) s = Lanes{};
    now = 0;
    filled = 0;
}

void StrokeFingerprint::push(const float* raw, int32 n) {
    if (!energies || !raw) return;
    const DenormalGuard flushDenormals;  // the bands ring down into denormals after every stroke
    // The recursions in locals, the loop over the groups unrolled, so that the states stay in
    // registers and only the slices' sums go to memory.
    Lanes s1[kGroups], s2[kGroups], last[kGroups], sums[kGroups];
    for (int k = 0; k < kGroups; ++k) s1[k] = groups[k].s1, s2[k] = groups[k].s2, last[k] = groups[k].last, sums[k] = sliceSums[k];
    std::int64_t t = now;
    int32 inSlice = filled;
    for (int32 i = 0; i < n; ++i) {
        const float x = raw[i] == raw[i] ? std::clamp(raw[i], -kLoudest, kLoudest) : 0.0f;
        const Lanes in = Lanes{} + x;
#pragma GCC unroll 4
        for (int k = 0; k < kGroups; ++k) {
            const BandGroup& g = groups[k];
            const Lanes fed = g.b0 * in;
            const Lanes y = fed + s1[k];
            s1[k] = s2[k] - g.a1 * y;
            s2[k] = Lanes{} - fed - g.a2 * y;
            const Lanes quadrature = (y - g.cosine * last[k]) * g.overSine;
            sums[k] += quadrature * quadrature + last[k] * last[k];
            last[k] = y;
        }
        ++t;
        if (++inSlice == slice) {
            float* to = energies.get() + (static_cast<std::uint64_t>(t / slice - 1) & mask) * kBands;
            for (int k = 0; k < kGroups; ++k) {
                storeLanes(to + 4 * k, sums[k]);
                sums[k] = Lanes{};
            }
            inSlice = 0;
        }
    }
    for (int k = 0; k < kGroups; ++k) groups[k].s1 = s1[k], groups[k].s2 = s2[k], groups[k].last = last[k], sliceSums[k] = sums[k];
    now = t;
    filled = inSlice;
}

void StrokeFingerprint::measure(std::int64_t from, std::int64_t to, float* density) const {
    Lanes sums[kGroups] = {};
    for (std::int64_t m = from; m < to; ++m) {
        const float* at = energies.get() + (static_cast<std::uint64_t>(m) & mask) * kBands;
        for (int k = 0; k < kGroups; ++k) sums[k] += loadLanes(at + 4 * k);
    }
    const float scale = 1.0f / static_cast<float>((to - from) * slice);
    for (int band = 0; band < kBands; ++band) density[band] = sums[band / 4][band % 4] * scale;
}

int StrokeFingerprint::framesHeld(std::int64_t onset) const {
    const std::int64_t first = sliceOf(onset), done = now / slice;
    if (!energies || onset < 0 || first - kSlicesBefore < 0 || done <= first) return 0;
    if (static_cast<std::uint64_t>(done - (first - kSlicesBefore)) > capacity) return 0;  // overwritten
    return static_cast<int>(std::min<std::int64_t>(kFrames, (done - first) / kSlicesPerFrame));
}

int StrokeFingerprint::describe(std::int64_t onset, float* features, float* strength) const {
    const int frames = framesHeld(onset);
    if (frames == 0) return 0;
    // Mean energy per sample of each band in the stretch before; in each frame after the onset,
    // what it adds over that.
    const std::int64_t first = sliceOf(onset);
    float before[kBands] = {}, added[kFeatures] = {};
    measure(first - kSlicesBefore, first, before);
    float total = 0.0f;
    for (int k = 0; k < frames; ++k) {
        float* frame = added + index(k, 0);
        measure(first + k * kSlicesPerFrame, first + (k + 1) * kSlicesPerFrame, frame);
        for (int band = 0; band < kBands; ++band) {
            frame[band] = std::max(frame[band] - before[band], 0.0f);
            total += frame[band];
        }
    }
    const float mean = total / static_cast<float>(frames * kBands);
    if (!(mean > kSilence) || !(mean < kLoudest * kLoudest)) return 0;
    for (int i = 0; i < frames * kBands; ++i) features[i] = added[i] / total;
    if (strength) *strength = std::sqrt(mean);
    return frames;
}
