#include "trigger/samples/SampleSlot.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "trigger/samples/SampleReaders.h"

void SampleSlot::clear() {
    for (int c = 0; c < 2; ++c) {
        channelData[c].reset();
        peakOverview[c].reset();
    }
    frameCount = 0;
}

void SampleSlot::takeSampleFrom(SampleSlot& other) {
    for (int c = 0; c < 2; ++c) {
        swap(channelData[c], other.channelData[c]);
        swap(peakOverview[c], other.peakOverview[c]);
    }
    frameCount = other.frameCount;
    other.frameCount = 0;
}

void SampleSlot::takeRecordFrom(SampleSlot& other) {
    takeSampleFrom(other);
    gain = other.gain;
    rateRatio = other.rateRatio;
    panPosition = other.panPosition;
    leftToLeft = other.leftToLeft;
    rightToLeft = other.rightToLeft;
    leftToRight = other.leftToRight;
    rightToRight = other.rightToRight;
}

namespace {

// Float files may hold anything. The voices play what is here, so a value that is not a finite
// number becomes silence and the rest stays within a few units of full scale.
constexpr float kPlayableLimit = 4.0f;

void makePlayable(float* data, int32 frames) {
    for (int32 i = 1; i <= frames; ++i) {
        const float x = data[i];
        if (x >= -kPlayableLimit && x <= kPlayableLimit) continue;
        data[i] = !std::isfinite(x) ? 0.0f : x < 0.0f ? -kPlayableLimit : kPlayableLimit;
    }
}

}  // namespace

double SampleSlot::loadFile(const char* path) {
    clear();
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    double rate = readWavFile(path, frames, left, right);
    if (rate == 0.0) rate = readAiffFile(path, frames, left, right);
    if (rate == 0.0) return 0.0;
    channelData[0].reset(left);
    channelData[1].reset(right);
    frameCount = frames;
    for (int c = 0; c < 2; ++c)
        if (channelData[c]) makePlayable(channelData[c], frameCount);
    for (int c = 0; c < 2; ++c)
        if (channelData[c]) peakOverview[c].reset(buildPeakOverview(channelData[c], frameCount, kOverviewWidth));
    return rate;
}

void SampleSlot::setPan(float x) {
    panPosition = x;
    if (x < 0.5f) {
        leftToLeft = std::sqrt(x + 0.5f);
        rightToLeft = std::sqrt(0.5f - x);
        leftToRight = 0.0f;
        rightToRight = std::sqrt(2.0f * x);
    } else if (x > 0.5f) {
        leftToLeft = std::sqrt(2.0f - 2.0f * x);
        rightToLeft = 0.0f;
        leftToRight = std::sqrt(x - 0.5f);
        rightToRight = std::sqrt(1.5f - x);
    } else {
        leftToLeft = 1.0f;
        rightToLeft = 0.0f;
        leftToRight = 0.0f;
        rightToRight = 1.0f;
    }
}

float* buildPeakOverview(const float* values, int32 frameCount, int width) {
    if (width < 1) return nullptr;
    const int floats = 4 * width + 6;
    // Zeroed, so that positions no pair reaches (every one for a sample of fewer than two frames,
    // which has no span to divide) read as silence.
    float* overview = new (std::nothrow) float[floats]();
    if (!overview || !values || frameCount < 2) return overview;

    // Each element adds step to an accumulator, and each whole unit it reaches writes a pair. The
    // step is a float, m * 2^-shift with an integer m below 2^24, so after element i the count of
    // pairs written is exactly floor((i + 1) * m / 2^shift): the runs between writes are found in
    // integers, and each run's peaks come from a plain loop the compiler can vectorise.
    const int pairs = 2 * width + 2;
    const int maxPairs = floats / 2;  // the rounding surplus lands in the spare floats, never beyond
    const float step = static_cast<float>(pairs) / static_cast<float>(frameCount - 1);
    int exponent = 0;
    const float fraction = std::frexp(step, &exponent);
    const std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
    const int shift = 24 - exponent;  // 15..46 for the steps that occur
    auto pairsAfter = [&](std::int64_t element) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(element + 1) * m) >> shift);
    };

    const std::int64_t last = frameCount - 2;
    std::int64_t written = 0;
    std::int64_t i = 0;
    while (i <= last) {
        // The first element at which the count passes written.
        const std::uint64_t need = (static_cast<std::uint64_t>(written + 1) << shift);
        std::int64_t j = static_cast<std::int64_t>((need + m - 1) / m) - 1;
        if (j < i) j = i;
        const bool writes = j <= last;
        if (!writes) j = last;
        // Eight running peaks side by side, merged after: the same peaks as one running pair, as
        // the comparison never takes a NaN and every lane starts at 0.
        float his[8] = {}, los[8] = {};
        std::int64_t k = i;
        for (; k + 8 <= j + 1; k += 8)
            for (int lane = 0; lane < 8; ++lane) {
                const float value = values[k + lane];
                his[lane] = value > his[lane] ? value : his[lane];
                los[lane] = value < los[lane] ? value : los[lane];
            }
        for (; k <= j; ++k) {
            his[0] = values[k] > his[0] ? values[k] : his[0];
            los[0] = values[k] < los[0] ? values[k] : los[0];
        }
        float hi = 0.0f;
        float lo = 0.0f;
        for (int lane = 0; lane < 8; ++lane) {
            hi = his[lane] > hi ? his[lane] : hi;
            lo = los[lane] < lo ? los[lane] : lo;
        }
        if (!writes) break;
        const float a = std::sqrt(std::fabs(hi));
        const float b = std::sqrt(std::fabs(lo));
        const std::int64_t target = pairsAfter(j);
        for (; written < target; ++written) {
            if (written < maxPairs) {
                overview[2 * written] = a;
                overview[2 * written + 1] = b;
            }
        }
        i = j + 1;
    }
    for (int group = 0; group <= width; ++group) {
        float* g = overview + 4 * group;
        if (g[0] < g[2]) std::swap(g[0], g[2]);
        if (g[1] < g[3]) std::swap(g[1], g[3]);
    }
    return overview;
}
