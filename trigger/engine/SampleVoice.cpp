#include "trigger/engine/SampleVoice.h"

#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "trigger/samples/SampleSlot.h"

namespace {
constexpr std::uint32_t kRandomSeed = 1;

// The four-point cubic between d[i + 1] and d[i + 2], at fraction f; exactly d[i + 1] at 0.
inline float interpolateCubic(const float* d, std::int32_t i, float f) {
    if (f == 0.0f) return d[i + 1];
    const float y0 = d[i], y1 = d[i + 1], y2 = d[i + 2], y3 = d[i + 3];
    const float c1 = y2 - y0 / 3.0f - y1 / 2.0f - y3 / 6.0f;
    const float c2 = (y0 + y2) / 2.0f - y1;
    const float c3 = (y3 - y0) / 6.0f + (y1 - y2) / 2.0f;
    return y1 + c1 * f + c2 * f * f + c3 * f * f * f;
}
}  // namespace

SampleVoice::SampleVoice(const SampleSlot* slots, const float* splits)
    : slots(slots), splits(splits), smoothCoeff(static_cast<float>(std::pow(0.5, 0.1))) {}

std::int32_t SampleVoice::nextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<std::int32_t>((randomState >> 16) & 0x7fff);
}

void SampleVoice::start(float newLevel, float newRate, float newVelocity, std::int32_t count, std::int32_t newMode,
                        bool loop) {
    generation += 1;
    looping = loop;
    level = targetLevel = newLevel;
    rate = targetRate = newRate;
    velocity = targetVelocity = newVelocity;
    layerCount = count;
    mode = newMode;
    if (count < 1) return;  // nothing loaded: the voice stays as it was
    position = 1.0;
    switch (newMode) {
        case kModeSequence:
            slotIndex = sequenceCounter % count;
            sequenceCounter += 1;
            break;
        case kModeRandom: {
            float r = static_cast<float>(nextRandom()) / 32767.0f;
            if (r >= 1.0f) r = 0.99f;
            slotIndex = static_cast<std::int32_t>(std::floor(r * static_cast<float>(count)));
            break;
        }
        case kModeManual:
        case kModeAudition: slotIndex = manualIndex; break;
        default:
            // "dynamic", "stack" and "dynastack" choose while rendering, but with a single layer they
            // play slotIndex, which must then be the one loaded slot.
            slotIndex = 0;
            break;
    }
}

void SampleVoice::takeOver(const SampleVoice& source) {
    if (generation == source.generation) return;  // each sound is taken over once
    level = source.level;
    rate = source.rate;
    velocity = source.velocity;
    slotIndex = source.slotIndex;
    position = source.position;
    mode = source.mode;
    generation = source.generation;
    looping = source.looping;
    layerCount = source.layerCount;
    if (mode == kModeAudition) {
        level = 1.0f;
        rate = 1.0f;
    }
}

void SampleVoice::reset() {
    position = 0.0;
    sequenceCounter = 0;
    slotIndex = 0;
    randomState = kRandomSeed;
}

namespace {

// Weight and neighbour of zone k for velocity v, with n layers, splits s and crossfade factor x.
inline SampleVoice::Zone weighZone(const float* s, std::int32_t n, float x, std::int32_t k, float v) {
    // A zone of no width (a split at exactly 1 on top or 0 at the bottom) is reached only from outside
    // it; its own sample then plays alone instead of dividing by zero.
    if (k == 0) {
        const float width = 1.0f - s[0];
        return {0, 1, width > 0.0f ? x * (v - s[0]) / width : 1.0f};
    }
    if (k == n - 1) {
        const float width = s[n - 2];
        return {k, n - 2, width > 0.0f ? x * (s[n - 2] - v) / width : 1.0f};
    }
    // Splits set by hand or read from a project need not descend; a zone they leave without width,
    // or a weight they would make negative or NaN, must still give a sound rather than NaN.
    const float a = s[k - 1] - v;
    const float b = v - s[k];
    const float width = a + b;
    if (!(width > 0.0f)) return {k, k + 1, 1.0f};
    const SampleVoice::Zone zone =
        a < b ? SampleVoice::Zone{k, k - 1, x * 2.0f * a / width} : SampleVoice::Zone{k, k + 1, x * 2.0f * b / width};
    return {zone.index, zone.neighbour, zone.weight >= 0.0f ? zone.weight : 0.0f};
}

// weighZone of zone k for each of n velocities, with both sides of every choice computed and the
// result picked after, so that the loops run on whole vectors.
void weighRun(const float* s, std::int32_t layers, float x, std::int32_t k, const float* v, std::int32_t n,
              float* __restrict weights, std::int32_t* __restrict neighbours) {
    if (k == 0 || k == layers - 1) {
        const float width = k == 0 ? 1.0f - s[0] : s[layers - 2];
        const float split = k == 0 ? s[0] : s[layers - 2];
        const std::int32_t neighbour = k == 0 ? 1 : layers - 2;
        for (std::int32_t i = 0; i < n; ++i) {
            const float w = k == 0 ? x * (v[i] - split) / width : x * (split - v[i]) / width;
            weights[i] = width > 0.0f ? w : 1.0f;
            neighbours[i] = neighbour;
        }
        return;
    }
    const float above = s[k - 1], below = s[k], x2 = x * 2.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        const float a = above - v[i];
        const float b = v[i] - below;
        const float width = a + b;
        const bool lower = a < b;
        const float w = x2 * (lower ? a : b) / width;
        const float clamped = w >= 0.0f ? w : 0.0f;
        weights[i] = width > 0.0f ? clamped : 1.0f;
        neighbours[i] = width > 0.0f && lower ? k - 1 : k + 1;
    }
}

}  // namespace

SampleVoice::Zone SampleVoice::findZone(float v) const {
    const std::int32_t n = layerCount;
    const float* s = splits;
    std::int32_t k;
    if (v > 0.5f) {
        k = n - 1;
        while (k > 0 && v > s[k - 1]) --k;
    } else {
        k = n - 1;
        for (std::int32_t i = 0; i <= n - 2; ++i)
            if (v > s[i]) {
                k = i;
                break;
            }
    }
    return weighZone(s, n, crossfadeFactor, k, v);
}

void addSampleFrame(const SampleSlot& slot, double position, float gain, bool loop, float& left, float& right) {
    const float* leftData = slot.channelData[0];
    const std::int32_t frames = slot.frameCount;
    if (!leftData || frames <= 0) return;
    double p = (position - 1.0) * slot.rateRatio;
    const double end = frames;
    if (loop && p > end) {
        // The same as taking the length off until p is at most the length, in one step: the
        // position keeps growing while a loop plays, and a loop of repeated subtraction would grow
        // with it.
        const double wrapped = std::fmod(p, end);
        p = wrapped == 0.0 ? end : wrapped;
    }
    // Also refuses a position that a rate of NaN or infinity (from a project file's values) made.
    if (!(p >= 0.0 && p < end)) return;
    const float g = slot.gain * gain;
    const std::int32_t i = static_cast<std::int32_t>(p);  // p >= 0, so truncation is the floor
    const float f = static_cast<float>(p - i);
    auto read = [&](const float* d) { return interpolateCubic(d, i, f); };
    const float yl = read(leftData) * g;
    if (const float* rightData = slot.channelData[1]) {
        const float yr = read(rightData) * g;
        left += slot.leftToLeft * yl + slot.rightToLeft * yr;
        right += slot.leftToRight * yl + slot.rightToRight * yr;
    } else {
        left += (slot.leftToLeft + slot.rightToLeft) * yl;
        right += (slot.leftToRight + slot.rightToRight) * yl;
    }
}

std::int32_t SampleVoice::effectiveMode() const { return layerCount < 2 ? kModeSequence : mode; }

// One frame of the sound by the effective mode, and the step to the next frame.
void SampleVoice::advance(float& left, float& right) {
    const std::int32_t effective = effectiveMode();
    auto play = [&](std::int32_t j, float g) { addSampleFrame(slots[j], position, g, looping, left, right); };
    switch (effective) {
        case kModeSequence:
        case kModeRandom:
        case kModeManual: play(slotIndex, level); break;
        case kModeStack:
            for (std::int32_t j = 0; j < layerCount; ++j) play(j, level);
            break;
        case kModeDynamic: {
            const Zone zone = findZone(velocity);
            if (zone.weight >= 1.0f) {
                play(zone.index, level);
            } else {
                play(zone.index, level * std::sqrt((1.0f + zone.weight) / 2.0f));
                play(zone.neighbour, level * std::sqrt((1.0f - zone.weight) / 2.0f));
            }
            break;
        }
        case kModeDynastack: {
            const Zone zone = findZone(velocity);
            play(zone.index, zone.weight >= 1.0f ? level : level * std::sqrt((1.0f + zone.weight) / 2.0f));
            for (std::int32_t j = zone.index + 1; j < layerCount; ++j) play(j, level);
            break;
        }
        case kModeAudition:
            play(slotIndex, 1.0f);
            position += 1.0;
            return;
        default: return;  // no sound, and the position stands
    }
    position += rate;
}

namespace {
// Glides towards the target; lands on it once the distance is far below hearing, so that a glide to
// 0 never decays into denormal numbers.
inline float glide(float current, float target, float c) {
    const float distance = (current - target) * c;
    return std::fabs(distance) < 1e-20f ? target : target + distance;
}
}  // namespace

void SampleVoice::render(float& left, float& right) {
    if (position == 0.0) return;
    const float c = smoothCoeff;
    level = glide(level, targetLevel, c);
    rate = glide(rate, targetRate, c);
    velocity = glide(velocity, targetVelocity, c);
    advance(left, right);
}

void SampleVoice::renderRelease(float& left, float& right) {
    if (position == 0.0) return;
    level = level * smoothCoeff;
    if (level < 0.0001f) {
        position = 0.0;
        left = right = 0.0f;
        return;
    }
    advance(left, right);
}

namespace {

// A layer read frame for frame from a whole frame on, at the slot's own rate: no interpolation and
// no bounds to test inside, so the loop runs on whole vectors. The same products and sums as below.
void addFrames(const float* __restrict leftData, const float* __restrict rightData, const float* __restrict gains,
               float slotGain, const SampleSlot& slot, std::int32_t n, float* __restrict left,
               float* __restrict right) {
    const float ll = slot.leftToLeft, rl = slot.rightToLeft, lr = slot.leftToRight, rr = slot.rightToRight;
    if (rightData) {
        for (std::int32_t k = 0; k < n; ++k) {
            const float g = slotGain * gains[k];
            const float yl = leftData[k] * g;
            const float yr = rightData[k] * g;
            left[k] += ll * yl + rl * yr;
            right[k] += lr * yl + rr * yr;
        }
    } else {
        const float toLeft = ll + rl, toRight = lr + rr;
        for (std::int32_t k = 0; k < n; ++k) {
            const float yl = leftData[k] * (slotGain * gains[k]);
            left[k] += toLeft * yl;
            right[k] += toRight * yl;
        }
    }
}

// A layer that addLayer would add all through a run by addFrames: its data from the run's first frame.
struct WholeLayer {
    const float* left;
    const float* right;  // null for a mono sample
    float gain, ll, rl, lr, rr;
};

bool hasZero(const float* gains, std::int32_t n);

// The test of addLayer's first path, and that the run ends inside the sample.
bool wholeLayer(const SampleSlot& slot, const double* positions, const float* gains, std::int32_t n, bool loop,
                bool unitSteps, bool zeroFree, WholeLayer& layer) {
    const std::int32_t frames = slot.frameCount;
    if (!slot.channelData[0] || frames <= 0 || n <= 0) return false;
    const double end = frames;
    if (!(unitSteps && slot.rateRatio == 1.0 && positions[0] >= 1.0 && positions[0] == std::floor(positions[0]) &&
          (!loop || positions[0] - 1.0 + n - 1 <= end)))
        return false;
    const double first = positions[0] - 1.0;
    if (first >= end || end - first < n) return false;
    if (!zeroFree && hasZero(gains, n)) return false;
    const std::int32_t base = static_cast<std::int32_t>(first) + 1;
    layer = {slot.channelData[0] + base, slot.channelData[1] ? slot.channelData[1] + base : nullptr, slot.gain,
             slot.leftToLeft, slot.rightToLeft, slot.leftToRight, slot.rightToRight};
    return true;
}

// addFrames of two layers, one after the other at each frame, each with its own gains: the same sums
// in the same order, with the outputs read and written once.
template <bool kStereoA, bool kStereoB>
void addFramePair(const WholeLayer& a, const WholeLayer& b, const float* __restrict gainsA,
                  const float* __restrict gainsB, std::int32_t n, float* __restrict left, float* __restrict right) {
    const float* __restrict aLeft = a.left;
    const float* __restrict aRight = a.right;
    const float* __restrict bLeft = b.left;
    const float* __restrict bRight = b.right;
    const float aGain = a.gain, aLL = a.ll, aRL = a.rl, aLR = a.lr, aRR = a.rr;
    const float bGain = b.gain, bLL = b.ll, bRL = b.rl, bLR = b.lr, bRR = b.rr;
    const float aToLeft = aLL + aRL, aToRight = aLR + aRR, bToLeft = bLL + bRL, bToRight = bLR + bRR;
    for (std::int32_t k = 0; k < n; ++k) {
        float l = left[k], r = right[k];
        if constexpr (kStereoA) {
            const float g = aGain * gainsA[k];
            const float yl = aLeft[k] * g;
            const float yr = aRight[k] * g;
            l += aLL * yl + aRL * yr;
            r += aLR * yl + aRR * yr;
        } else {
            const float yl = aLeft[k] * (aGain * gainsA[k]);
            l += aToLeft * yl;
            r += aToRight * yl;
        }
        if constexpr (kStereoB) {
            const float g = bGain * gainsB[k];
            const float yl = bLeft[k] * g;
            const float yr = bRight[k] * g;
            l += bLL * yl + bRL * yr;
            r += bLR * yl + bRR * yr;
        } else {
            const float yl = bLeft[k] * (bGain * gainsB[k]);
            l += bToLeft * yl;
            r += bToRight * yl;
        }
        left[k] = l;
        right[k] = r;
    }
}

void addWholePair(const WholeLayer& a, const WholeLayer& b, const float* gainsA, const float* gainsB, std::int32_t n,
                  float* left, float* right) {
    if (a.right && b.right)
        addFramePair<true, true>(a, b, gainsA, gainsB, n, left, right);
    else if (a.right)
        addFramePair<true, false>(a, b, gainsA, gainsB, n, left, right);
    else if (b.right)
        addFramePair<false, true>(a, b, gainsA, gainsB, n, left, right);
    else
        addFramePair<false, false>(a, b, gainsA, gainsB, n, left, right);
}

// The gains of a crossfade: for the zone's own layer level * sqrt((1 + w) / 2), or the level alone
// where w >= 1; for its neighbour level * sqrt((1 - w) / 2). Four frames at a time where the machine
// has vectors: the square root, like every other operation here, is exactly rounded either way.
void crossfadeGains(const float* levels, const float* weights, std::int32_t n, bool neighbour, float* gains) {
    std::int32_t k = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    for (; k + 4 <= n; k += 4) {
        const __m128 w = _mm_loadu_ps(weights + k);
        const __m128 level = _mm_loadu_ps(levels + k);
        if (neighbour) {
            _mm_storeu_ps(gains + k, _mm_mul_ps(level, _mm_sqrt_ps(_mm_div_ps(_mm_sub_ps(one, w), two))));
        } else {
            const __m128 faded = _mm_mul_ps(level, _mm_sqrt_ps(_mm_div_ps(_mm_add_ps(one, w), two)));
            const __m128 whole = _mm_cmpge_ps(w, one);
            _mm_storeu_ps(gains + k, _mm_or_ps(_mm_and_ps(whole, level), _mm_andnot_ps(whole, faded)));
        }
    }
#endif
    for (; k < n; ++k) {
        const float w = weights[k];
        if (neighbour)
            gains[k] = levels[k] * std::sqrt((1.0f - w) / 2.0f);
        else
            gains[k] = w >= 1.0f ? levels[k] : levels[k] * std::sqrt((1.0f + w) / 2.0f);
    }
}

// Counting rather than or-ing lets the loop run on whole vectors.
// Zero and minus zero are the floats whose bits, but for the sign, are all clear.
bool hasZero(const float* gains, std::int32_t n) {
    std::int32_t zeros = 0;
    for (std::int32_t k = 0; k < n; ++k) zeros += (std::bit_cast<std::uint32_t>(gains[k]) & 0x7fffffffu) == 0u;
    return zeros != 0;
}

// One layer over a run of frames: what addSampleFrame gives frame by frame, with the position and the
// gain of each frame. A gain of 0 adds nothing that changes the sum. unitSteps: each position is the
// one before plus exactly 1. zeroFree: the caller knows that no gain of the run is 0.
void addLayer(const SampleSlot& slot, const double* positions, const float* gains, std::int32_t n, bool loop,
              bool unitSteps, bool zeroFree, float* left, float* right) {
    const float* leftData = slot.channelData[0];
    const float* rightData = slot.channelData[1];
    const std::int32_t frames = slot.frameCount;
    if (!leftData || frames <= 0 || n <= 0) return;
    const double end = frames;
    const double ratio = slot.rateRatio;
    const float slotGain = slot.gain;
    if (unitSteps && ratio == 1.0 && positions[0] >= 1.0 && positions[0] == std::floor(positions[0]) &&
        (!loop || positions[0] - 1.0 + n - 1 <= end)) {
        // Whole frames from p0 = position - 1 on, each read at its own index; past the end is silence.
        // A zero gain must add nothing at all, not 0 times the data, so such runs take the long way.
        const double first = positions[0] - 1.0;
        const std::int32_t count = first >= end ? 0 : static_cast<std::int32_t>(std::min<double>(n, end - first));
        if (zeroFree || !hasZero(gains, count)) {
            const std::int32_t base = static_cast<std::int32_t>(first) + 1;
            addFrames(leftData + base, rightData ? rightData + base : nullptr, gains, slotGain, slot, count, left,
                      right);
            return;
        }
    }
    const float ll = slot.leftToLeft, rl = slot.rightToLeft, lr = slot.leftToRight, rr = slot.rightToRight;
    for (std::int32_t k = 0; k < n; ++k) {
        if (gains[k] == 0.0f) continue;
        double p = (positions[k] - 1.0) * ratio;
        if (loop && p > end) {
            const double wrapped = std::fmod(p, end);
            p = wrapped == 0.0 ? end : wrapped;
        }
        if (!(p >= 0.0 && p < end)) continue;  // as in addSampleFrame: a NaN position plays nothing
        const float g = slotGain * gains[k];
        const std::int32_t i = static_cast<std::int32_t>(p);
        const float f = static_cast<float>(p - i);
        auto read = [&](const float* d) { return interpolateCubic(d, i, f); };
        const float yl = read(leftData) * g;
        if (rightData) {
            const float yr = read(rightData) * g;
            left[k] += ll * yl + rl * yr;
            right[k] += lr * yl + rr * yr;
        } else {
            left[k] += (ll + rl) * yl;
            right[k] += (lr + rr) * yl;
        }
    }
}

}  // namespace

// The frames are walked twice: once for the glide or fade and the positions, then once per layer.
// Adding the layers of a frame in slot order gives the same sum as the order render takes: the two
// layers of a crossfade are added to 0 and to each other, which does not depend on their order, and
// "stack" and "dynastack" play in slot order anyway.
std::int32_t SampleVoice::renderRun(float* left, float* right, std::int32_t n, bool release) {
    constexpr std::int32_t kChunk = 128;
    double positions[kChunk];
    float levels[kChunk];
    float gains[kChunk];
    std::int32_t played = 0;
    while (played < n && position != 0.0) {
        const std::int32_t m = n - played < kChunk ? n - played : kChunk;
        const std::int32_t effective = effectiveMode();
        const bool sounds = effective == kModeDynamic || effective == kModeSequence || effective == kModeRandom ||
                            effective == kModeStack || effective == kModeDynastack || effective == kModeManual ||
                            effective == kModeAudition;
        float* velocities = gains;  // the velocities of the zone modes, turned into gains below
        std::int32_t frames = 0;
        bool unitSteps = true;  // every step of the position exactly 1
        bool ended = false;
        const float c = smoothCoeff;
        bool settledLevel = false;  // every level of the run is the voice's level
        // A fade leaves the velocity alone, and a glide that gives the velocity back gives it back at
        // every frame: then every velocity of the run is the first.
        const bool steadyVelocity =
            release || std::bit_cast<std::uint32_t>(glide(velocity, targetVelocity, c)) == std::bit_cast<std::uint32_t>(velocity);
        if (!release && glide(level, targetLevel, c) == level && glide(rate, targetRate, c) == rate &&
            glide(velocity, targetVelocity, c) == velocity) {
            settledLevel = m > 0;
            // Settled: the glide gives back what it is given (often a step from the target, where the
            // rounded step no longer moves it), so it would at every frame.
            for (std::int32_t k = 0; k < m; ++k) levels[k] = level;
            for (std::int32_t k = 0; k < m; ++k) velocities[k] = velocity;
            const double step = effective == kModeAudition ? 1.0 : static_cast<double>(rate);
            if (!sounds) {
                for (std::int32_t k = 0; k < m; ++k) positions[k] = position;
            } else if (step == 1.0 && position == std::floor(position) && std::fabs(position) + m <= 0x1p53) {
                // Whole numbers this small add exactly: each position is the first plus its index.
                for (std::int32_t k = 0; k < m; ++k) positions[k] = position + k;
                position += m;
            } else {
                for (std::int32_t k = 0; k < m; ++k) {
                    positions[k] = position;
                    position += step;
                }
            }
            frames = m;
            unitSteps = effective == kModeAudition || (sounds && rate == 1.0f);
        } else if (!release && sounds && effective != kModeAudition && rate == 1.0f && glide(rate, targetRate, c) == rate &&
                   position == std::floor(position) && std::fabs(position) + m <= 0x1p53) {
            // The rate stands at 1 (a glide from the target to itself gives the target): only the level
            // and the velocity glide, and the positions, whole numbers, step by exactly 1.
            if (steadyVelocity) {
                for (std::int32_t k = 0; k < m; ++k) {
                    level = glide(level, targetLevel, c);
                    levels[k] = level;
                }
                for (std::int32_t k = 0; k < m; ++k) velocities[k] = velocity;
            } else {
                for (std::int32_t k = 0; k < m; ++k) {
                    level = glide(level, targetLevel, c);
                    velocity = glide(velocity, targetVelocity, c);
                    levels[k] = level;
                    velocities[k] = velocity;
                }
            }
            for (std::int32_t k = 0; k < m; ++k) positions[k] = position + k;
            position += m;
            frames = m;
        } else if (release && sounds && effective != kModeAudition && rate == 1.0f &&
                   position == std::floor(position) && std::fabs(position) + m <= 0x1p53) {
            // A fade at the rate of 1: only the level moves frame by frame.
            const double start = position;
            for (; frames < m; ++frames) {
                level = level * c;
                if (level < 0.0001f) {
                    ended = true;
                    break;
                }
                levels[frames] = level;
            }
            for (std::int32_t k = 0; k < frames; ++k) positions[k] = start + k;
            for (std::int32_t k = 0; k < frames; ++k) velocities[k] = velocity;
            position = ended ? 0.0 : start + frames;
        }
        for (; !ended && frames < m; ++frames) {
            if (release) {
                level = level * c;
                if (level < 0.0001f) {
                    position = 0.0;
                    ended = true;
                    break;
                }
            } else {
                level = glide(level, targetLevel, c);
                rate = glide(rate, targetRate, c);
                velocity = glide(velocity, targetVelocity, c);
            }
            positions[frames] = position;
            levels[frames] = level;
            velocities[frames] = velocity;
            if (effective == kModeAudition) {
                position += 1.0;
            } else if (sounds) {
                position += rate;
                unitSteps = unitSteps && rate == 1.0f;
            } else {
                unitSteps = false;
            }
        }
        float* l = left + played;
        float* r = right + played;
        // A sound that has run past the end of every sample it could play stays silent: the position
        // only grows. Reading on would add nothing.
        bool pastEnd = !looping && frames > 0;
        const bool single = effective == kModeSequence || effective == kModeRandom || effective == kModeManual ||
                            effective == kModeAudition;
        for (std::int32_t j = single ? slotIndex : 0; pastEnd && j < (single ? slotIndex + 1 : layerCount); ++j)
            pastEnd = !slots[j].channelData[0] || (positions[0] - 1.0) * slots[j].rateRatio >= slots[j].frameCount;
        if (pastEnd) {
            played += ended ? frames + 1 : frames;
            if (ended) break;
            continue;
        }
        // The levels serve every layer of "stack" and "dynastack": whether one is 0 is asked once.
        std::int32_t levelsZeroFree = settledLevel ? (level == 0.0f ? 0 : 1) : -1;
        auto play = [&](std::int32_t j, const float* g) {
            bool zeroFree = false;
            if (g == levels) {
                if (levelsZeroFree < 0) levelsZeroFree = hasZero(levels, frames) ? 0 : 1;
                zeroFree = levelsZeroFree == 1;
            }
            addLayer(slots[j], positions, g, frames, looping, unitSteps, zeroFree, l, r);
        };
        switch (effective) {
            case kModeSequence:
            case kModeRandom:
            case kModeManual: play(slotIndex, levels); break;
            case kModeStack:
                for (std::int32_t j = 0; j < layerCount; ++j) play(j, levels);
                break;
            case kModeAudition:
                for (std::int32_t k = 0; k < frames; ++k) gains[k] = 1.0f;
                play(slotIndex, gains);
                break;
            case kModeDynamic:
            case kModeDynastack: {
                // Zones per frame, then the gain of each layer per frame, 0 where it is silent.
                std::int32_t zones[kChunk], neighbours[kChunk];
                float weights[kChunk];
                std::int32_t lowest = layerCount, highest = -1;
                Zone zone{0, 0, 0.0f};
                bool sameLayers = true;  // the zone and its neighbour stay the same all through
                // With splits that do not rise, zone k holds the velocities S[k] < v <= S[k - 1]; when
                // every velocity of the run lies in the zone of the first, no frame needs a search.
                bool oneZone = frames > 0;
                for (std::int32_t j = 0; oneZone && j + 1 <= layerCount - 2; ++j) oneZone = splits[j] >= splits[j + 1];
                // A steady velocity gives the same zone, weight and neighbour at every frame: they are
                // worked out for the first and copied.
                const std::int32_t weighed = steadyVelocity ? (frames > 0 ? 1 : 0) : frames;
                if (oneZone) {
                    zone = findZone(velocities[0]);
                    const std::int32_t z = zone.index;
                    // Counted rather than stopped at the first outsider, so that the loop runs on vectors.
                    const bool top = z == 0, bottom = z == layerCount - 1;
                    const float upper = top ? 0.0f : splits[z - 1], lower = bottom ? 0.0f : splits[z];
                    std::int32_t outside = 0;
                    for (std::int32_t k = 0; k < weighed; ++k)
                        outside += !((top | (velocities[k] <= upper)) & (bottom | (velocities[k] > lower)));
                    oneZone = outside == 0;
                }
                if (oneZone) {
                    // One zone: its neighbour is the zone above or below it, the same as the loop below
                    // finds frame by frame, counted here without a branch.
                    const std::int32_t z = zone.index;
                    weighRun(splits, layerCount, crossfadeFactor, z, velocities, weighed, weights, neighbours);
                    for (std::int32_t k = weighed; k < frames; ++k) weights[k] = weights[0];
                    for (std::int32_t k = weighed; k < frames; ++k) neighbours[k] = neighbours[0];
                    const std::int32_t first = weights[0] >= 1.0f ? -1 : neighbours[0];
                    std::int32_t below = 0, above = 0, differ = 0;
                    for (std::int32_t k = 0; k < frames; ++k) {
                        const std::int32_t neighbour = weights[k] >= 1.0f ? -1 : neighbours[k];
                        neighbours[k] = neighbour;
                        zones[k] = z;
                        below += neighbour >= 0 && neighbour < z;
                        above += neighbour > z;
                        differ += neighbour != first;
                    }
                    lowest = below > 0 ? z - 1 : z;
                    highest = effective == kModeDynastack ? layerCount - 1 : above > 0 ? z + 1 : z;
                    sameLayers = differ == 0;
                }
                for (std::int32_t k = 0; !oneZone && k < frames; ++k) {
                    // Once the glide has settled the velocity, so has its zone.
                    if (k == 0 || !(velocities[k] == velocities[k - 1])) zone = findZone(velocities[k]);
                    zones[k] = zone.index;
                    neighbours[k] = zone.weight >= 1.0f ? -1 : zone.neighbour;
                    weights[k] = zone.weight;
                    const std::int32_t low = neighbours[k] >= 0 && neighbours[k] < zone.index ? neighbours[k] : zone.index;
                    if (low < lowest) lowest = low;
                    const std::int32_t high = effective == kModeDynastack ? layerCount - 1
                                              : neighbours[k] > zone.index ? neighbours[k]
                                                                           : zone.index;
                    if (high > highest) highest = high;
                    sameLayers = sameLayers && zones[k] == zones[0] && neighbours[k] == neighbours[0];
                }
                if (sameLayers && frames > 0) {
                    // The usual case: each layer plays all through at its own kind of gain, or not at all.
                    const std::int32_t k0 = zones[0], n0 = neighbours[0];
                    for (std::int32_t j = lowest; j <= highest; ++j) {
                        if (j == k0) {
                            crossfadeGains(levels, weights, frames, false, gains);
                            // In "dynastack" the zone's own layer and the first above it, in one pass
                            // where both play whole frames all through.
                            if (effective == kModeDynastack && j + 1 <= highest) {
                                if (levelsZeroFree < 0) levelsZeroFree = hasZero(levels, frames) ? 0 : 1;
                                WholeLayer a, b;
                                if (wholeLayer(slots[j], positions, gains, frames, looping, unitSteps, false, a) &&
                                    wholeLayer(slots[j + 1], positions, levels, frames, looping, unitSteps,
                                               levelsZeroFree == 1, b)) {
                                    addWholePair(a, b, gains, levels, frames, l, r);
                                    ++j;
                                    continue;
                                }
                            }
                            play(j, gains);
                        } else if (effective == kModeDynamic && j == n0) {
                            crossfadeGains(levels, weights, frames, true, gains);
                            play(j, gains);
                        } else if (effective == kModeDynastack && j > k0) {
                            // The layers above the zone all play at the level: two at a time where both
                            // play whole frames all through.
                            WholeLayer a, b;
                            if (j + 1 <= highest) {
                                if (levelsZeroFree < 0) levelsZeroFree = hasZero(levels, frames) ? 0 : 1;
                                const bool zeroFree = levelsZeroFree == 1;
                                if (wholeLayer(slots[j], positions, levels, frames, looping, unitSteps, zeroFree, a) &&
                                    wholeLayer(slots[j + 1], positions, levels, frames, looping, unitSteps, zeroFree,
                                               b)) {
                                    addWholePair(a, b, levels, levels, frames, l, r);
                                    ++j;
                                    continue;
                                }
                            }
                            play(j, levels);
                        }
                    }
                    break;
                }
                for (std::int32_t j = lowest; j <= highest; ++j) {
                    for (std::int32_t k = 0; k < frames; ++k) {
                        const float lv = levels[k];
                        const float w = weights[k];
                        float g = 0.0f;
                        if (j == zones[k])
                            g = w >= 1.0f ? lv : lv * std::sqrt((1.0f + w) / 2.0f);
                        else if (effective == kModeDynamic && j == neighbours[k])
                            g = lv * std::sqrt((1.0f - w) / 2.0f);
                        else if (effective == kModeDynastack && j > zones[k])
                            g = lv;
                        gains[k] = g;
                    }
                    play(j, gains);
                }
                break;
            }
            default: break;
        }
        played += ended ? frames + 1 : frames;
        if (ended) break;
    }
    return played;
}
