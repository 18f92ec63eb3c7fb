#include "trigger/engine/SampleVoice.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "trigger/engine/Lanes.h"
#include "trigger/samples/SampleSlot.h"

// The formulas that the frame step and the run share, each written once.
namespace {
constexpr std::uint32_t kRandomSeed = 1;
constexpr std::int32_t kChunk = 128;  // frames planned and played at a time

// The four-point cubic between d[i + 1] and d[i + 2], at fraction f; exactly d[i + 1] at 0.
inline float interpolateCubic(const float* d, std::int32_t i, float f) {
    if (f == 0.0f) return d[i + 1];
    const float y0 = d[i], y1 = d[i + 1], y2 = d[i + 2], y3 = d[i + 3];
    const float c1 = y2 - y0 / 3.0f - y1 / 2.0f - y3 / 6.0f;
    const float c2 = (y0 + y2) / 2.0f - y1;
    const float c3 = (y3 - y0) / 6.0f + (y1 - y2) / 2.0f;
    return y1 + c1 * f + c2 * f * f + c3 * f * f * f;
}

// Glides towards the target; lands on it once the distance is far below hearing, so that a glide to
// 0 never decays into denormal numbers.
inline float glide(float current, float target, float c) {
    const float distance = (current - target) * c;
    return std::fabs(distance) < 1e-20f ? target : target + distance;
}

// One frame of the release fade; true once the level is too low to hear, which ends the sound.
inline bool fadeEnds(float& level, float c) {
    level = level * c;
    return level < 0.0001f;
}

// Whether any of n gains is 0 (or minus 0), counted rather than stopped at the first so that the
// loop runs on whole vectors.
inline bool hasZero(const float* gains, std::int32_t n) {
    std::int32_t zeros = 0;
    for (std::int32_t k = 0; k < n; ++k) zeros += gains[k] == 0.0f;
    return zeros != 0;
}

// A glide that gives back exactly what it is given does so at every frame: the value stands.
inline bool stands(float current, float target, float c) {
    return std::bit_cast<std::uint32_t>(glide(current, target, c)) == std::bit_cast<std::uint32_t>(current);
}

// The crossfade between a velocity zone's own layer and its neighbour, by the zone's weight w: the own
// layer at level * sqrt((1 + w) / 2), or at the level alone where w >= 1; the neighbour at
// level * sqrt((1 - w) / 2). T is float or Lanes.
template <class T>
inline T ownGain(T level, T w) {
    return pick(w >= 1.0f, level, level * root((1.0f + w) / 2.0f));
}
template <class T>
inline T neighbourGain(T level, T w) {
    return level * root((1.0f - w) / 2.0f);
}

// The pan matrix of a slot, copied so that loops over the outputs need not reread it.
struct Pan {
    float ll, rl, lr, rr;
};
inline Pan panOf(const SampleSlot& slot) {
    return {slot.leftToLeft, slot.rightToLeft, slot.leftToRight, slot.rightToRight};
}

// Adds a frame of a slot through its pan matrix: a stereo frame's two channels, or a mono frame's one
// to both outputs. yl and yr carry the gain already.
template <bool kStereo>
inline void addPanned(const Pan& p, float yl, float yr, float& left, float& right) {
    if constexpr (kStereo) {
        left += p.ll * yl + p.rl * yr;
        right += p.lr * yl + p.rr * yr;
    } else {
        left += (p.ll + p.rl) * yl;
        right += (p.lr + p.rr) * yl;
    }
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
// The weight of zone k for velocity v, with n layers, splits s and crossfade factor x, and the
// neighbour that shares its crossfade. T is float, or Lanes for four velocities in the same zone
// (with I int32 or LaneMask for the neighbour); both sides of each choice are worked out.
template <class T, class I>
inline T weighZone(const float* s, std::int32_t n, float x, std::int32_t k, T v, I& neighbour) {
    const T one = T{} + 1.0f;
    // A zone of no width (a split at exactly 1 on top or 0 at the bottom) is reached only from outside
    // it; its own sample then plays alone instead of dividing by zero.
    if (k == 0) {
        const float width = 1.0f - s[0];
        neighbour = I{} + 1;
        return width > 0.0f ? x * (v - s[0]) / width : one;
    }
    if (k == n - 1) {
        const float width = s[n - 2];
        neighbour = I{} + (n - 2);
        return width > 0.0f ? x * (s[n - 2] - v) / width : one;
    }
    // Splits set by hand or read from a project need not descend; a zone they leave without width,
    // or a weight they would make negative or NaN, must still give a sound rather than NaN.
    const T a = s[k - 1] - v;
    const T b = v - s[k];
    const T width = a + b;
    const auto lower = a < b;
    const auto wide = width > 0.0f;
    const T w = x * 2.0f * pick(lower, a, b) / width;
    neighbour = pick(wide & lower, I{} + (k - 1), I{} + (k + 1));
    return pick(wide, pick(w >= 0.0f, w, T{}), one);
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
    std::int32_t neighbour;
    const float weight = weighZone(s, n, crossfadeFactor, k, v, neighbour);
    return {k, neighbour, weight};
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
    const float yl = interpolateCubic(leftData, i, f) * g;
    if (const float* rightData = slot.channelData[1])
        addPanned<true>(panOf(slot), yl, interpolateCubic(rightData, i, f) * g, left, right);
    else
        addPanned<false>(panOf(slot), yl, 0.0f, left, right);
}

std::int32_t SampleVoice::effectiveMode() const { return layerCount < 2 ? kModeSequence : mode; }

// One frame of the sound by the effective mode, and the step to the next frame.
void SampleVoice::advance(float& left, float& right) {
    auto play = [&](std::int32_t j, float g) { addSampleFrame(slots[j], position, g, looping, left, right); };
    switch (effectiveMode()) {
        case kModeSequence:
        case kModeRandom:
        case kModeManual: play(slotIndex, level); break;
        case kModeStack:
            for (std::int32_t j = 0; j < layerCount; ++j) play(j, level);
            break;
        case kModeDynamic: {
            const Zone zone = findZone(velocity);
            play(zone.index, ownGain(level, zone.weight));
            if (!(zone.weight >= 1.0f)) play(zone.neighbour, neighbourGain(level, zone.weight));
            break;
        }
        case kModeDynastack: {
            const Zone zone = findZone(velocity);
            play(zone.index, ownGain(level, zone.weight));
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
    if (fadeEnds(level, smoothCoeff)) {
        position = 0.0;
        left = right = 0.0f;
        return;
    }
    advance(left, right);
}

// ---- The run: a plan of the frames, then the layers over all of them ----

// What the frames of a run are, as render or renderRelease would step them one after another.
struct SampleVoice::Run {
    std::int32_t frames = 0;  // frames that sound: all of them, unless the release fade ends inside
    bool ended = false;       // the release fade ended on the frame after them
    bool unitSteps = false;   // each position is the one before plus exactly 1
    bool levelsZeroFree = false;
    bool velocityStands = false;  // every velocity of the run is the first
    double positions[kChunk];
    float levels[kChunk];
    float velocities[kChunk];
};

namespace {
// What a glide works on: the voice's values, their targets, and how the position steps.
struct Motion {
    float level, rate, velocity;
    double position;
    float toLevel, toRate, toVelocity, c;
    bool audition, sounds;  // the audition steps by whole frames; a mode that does not sound, not at all
    bool unitSteps;
    double step(float ofRate) const { return audition ? 1.0 : sounds ? static_cast<double>(ofRate) : 0.0; }
    bool unitStep(float ofRate) const { return audition || (sounds && ofRate == 1.0f); }
};

// The level over n frames, and the rate with the positions and the velocity where they move too (kRate,
// kVelocity), gliding as render steps them: in one loop, so that their recursions overlap.
template <bool kRate, bool kVelocity>
void glideRun(Motion& m, std::int32_t n, float* levels, float* velocities, double* positions) {
    // Copies throughout: the compiler cannot tell m from the arrays.
    const Motion fixed = m;
    const float c = m.c, toLevel = m.toLevel, toRate = m.toRate, toVelocity = m.toVelocity;
    float level = m.level, rate = m.rate, velocity = m.velocity;
    double position = m.position;
    bool unitSteps = true;
    for (std::int32_t k = 0; k < n; ++k) {
        level = glide(level, toLevel, c);
        levels[k] = level;
        if constexpr (kRate) {
            rate = glide(rate, toRate, c);
            unitSteps = unitSteps && fixed.unitStep(rate);
            positions[k] = position;
            position += fixed.step(rate);
        }
        if constexpr (kVelocity) {
            velocity = glide(velocity, toVelocity, c);
            velocities[k] = velocity;
        }
    }
    m.level = level, m.rate = rate, m.velocity = velocity, m.position = position;
    if constexpr (kRate) m.unitSteps = unitSteps;
}
}  // namespace

// As the frame step goes through them: the fade frame by frame, or the values that move gliding in one
// loop, and those that stand copied. Work is done on copies of the voice's values, which the compiler
// could not otherwise tell apart from the run's arrays, and the voice is left as the frames leave it.
void SampleVoice::planRun(std::int32_t n, bool release, Run& run) {
    const std::int32_t effective = effectiveMode();
    const bool audition = effective == kModeAudition;
    const bool sounds = audition || effective == kModeDynamic || effective == kModeSequence ||
                        effective == kModeRandom || effective == kModeStack || effective == kModeDynastack ||
                        effective == kModeManual;
    Motion m{level, rate, velocity, position, targetLevel, targetRate, targetVelocity, smoothCoeff, audition, sounds,
             false};
    const bool rateGlides = !release && !stands(m.rate, m.toRate, m.c);
    const bool velocityGlides = !release && !stands(m.velocity, m.toVelocity, m.c);
    run.velocityStands = !velocityGlides;
    run.ended = false;
    run.frames = n;
    if (release) {
        std::int32_t k = 0;
        for (; k < n; ++k) {
            if (fadeEnds(m.level, m.c)) {
                run.ended = true;
                break;
            }
            run.levels[k] = m.level;
        }
        run.frames = k;
        run.levelsZeroFree = !hasZero(run.levels, k);
    } else if (!rateGlides && !velocityGlides && stands(m.level, m.toLevel, m.c)) {
        std::fill_n(run.levels, n, m.level);
        run.levelsZeroFree = m.level != 0.0f;
    } else {
        using Glide = void (*)(Motion&, std::int32_t, float*, float*, double*);
        static constexpr Glide kGlides[2][2] = {{glideRun<false, false>, glideRun<false, true>},
                                                {glideRun<true, false>, glideRun<true, true>}};
        kGlides[rateGlides][velocityGlides](m, n, run.levels, run.velocities, run.positions);
        run.levelsZeroFree = !hasZero(run.levels, n);
    }
    const std::int32_t frames = run.frames;
    // Only the zone modes read the velocities.
    const bool zoned = effective == kModeDynamic || effective == kModeDynastack;
    if (!velocityGlides && zoned) std::fill_n(run.velocities, frames, m.velocity);
    if (!rateGlides) {
        const double step = m.step(m.rate);
        double p = m.position;
        if (step == 1.0 && p == std::floor(p) && std::fabs(p) + frames <= 0x1p53) {
            // Whole numbers this small add exactly: each position is the first plus its index.
            for (std::int32_t k = 0; k < frames; ++k) run.positions[k] = p + k;
            p += frames;
        } else {
            for (std::int32_t k = 0; k < frames; ++k) {
                run.positions[k] = p;
                p += step;
            }
        }
        m.position = p;
        m.unitSteps = m.unitStep(m.rate);
    }
    run.unitSteps = m.unitSteps;
    level = m.level;
    rate = m.rate;
    velocity = m.velocity;
    position = run.ended ? 0.0 : m.position;
}

namespace {

// A layer read frame for frame from a whole frame on, at the slot's own rate: no interpolation and no
// bounds to test inside the loop, so it runs on whole vectors.
struct WholeLayer {
    const float* left;
    const float* right;  // null for a mono sample
    const float* gains;
    float gain;
    Pan pan;
};

template <bool kStereo>
inline void addWholeFrame(const WholeLayer& a, std::int32_t k, float& left, float& right) {
    const float g = a.gain * a.gains[k];
    addPanned<kStereo>(a.pan, a.left[k] * g, kStereo ? a.right[k] * g : 0.0f, left, right);
}

// The layer-add kernel: layer a and then, where kB says so (0 none, 1 mono, 2 stereo), layer b at each
// of n frames, the outputs read and written once. The same sums in the same order as addSampleFrame
// frame by frame.
template <bool kStereoA, int kB>
void addWhole(const WholeLayer a, const WholeLayer b, std::int32_t n, float* __restrict left,
              float* __restrict right) {
    for (std::int32_t k = 0; k < n; ++k) {
        float l = left[k], r = right[k];
        addWholeFrame<kStereoA>(a, k, l, r);
        if constexpr (kB != 0) addWholeFrame<kB == 2>(b, k, l, r);
        left[k] = l;
        right[k] = r;
    }
}

void addWholeLayers(const WholeLayer& a, const WholeLayer* b, std::int32_t n, float* left, float* right) {
    using Kernel = void (*)(WholeLayer, WholeLayer, std::int32_t, float*, float*);
    static constexpr Kernel kKernels[2][3] = {{addWhole<false, 0>, addWhole<false, 1>, addWhole<false, 2>},
                                              {addWhole<true, 0>, addWhole<true, 1>, addWhole<true, 2>}};
    kKernels[a.right ? 1 : 0][!b ? 0 : b->right ? 2 : 1](a, b ? *b : a, n, left, right);
}

// Adds the layers of a run to its outputs in the order given, which must be the order in which the
// frame step adds them. Layers that play whole frames all through the run go two at a time.
class LayerSum {
public:
    LayerSum(const double* positions, std::int32_t n, bool unitSteps, bool loop, float* left, float* right)
        : positions(positions), n(n), unitSteps(unitSteps), loop(loop), left(left), right(right) {}

    // gains: the layer's gain at each frame, 0 where it does not sound; zeroFree: none of them is 0.
    void add(const SampleSlot& slot, const float* gains, bool zeroFree) {
        const std::int32_t frames = slot.frameCount;
        if (!slot.channelData[0] || frames <= 0 || n <= 0) return;  // as in addSampleFrame
        const double end = frames;
        const double p0 = positions[0];
        if (unitSteps && slot.rateRatio == 1.0f && p0 >= 1.0 && p0 == std::floor(p0) &&
            (!loop || p0 - 1.0 + n - 1 <= end)) {
            // Whole frames from p0 - 1 on, each read at its own index; past the end is silence. A gain
            // of 0 must add nothing at all, not 0 times the data, so such runs take the long way.
            const double first = p0 - 1.0;
            if (first >= end) return;
            const std::int32_t count = static_cast<std::int32_t>(std::min<double>(n, end - first));
            if (zeroFree || !hasZero(gains, count)) {
                const std::int32_t base = static_cast<std::int32_t>(first) + 1;
                const float* rightData = slot.channelData[1] ? slot.channelData[1] + base : nullptr;
                const WholeLayer layer{slot.channelData[0] + base, rightData, gains, slot.gain, panOf(slot)};
                if (count < n) {
                    finish();
                    addWholeLayers(layer, nullptr, count, left, right);
                } else if (waiting) {
                    addWholeLayers(pending, &layer, n, left, right);
                    waiting = false;
                } else {
                    pending = layer;
                    waiting = true;
                }
                return;
            }
        }
        finish();
        for (std::int32_t k = 0; k < n; ++k)
            if (gains[k] != 0.0f) addSampleFrame(slot, positions[k], gains[k], loop, left[k], right[k]);
    }

    void finish() {
        if (waiting) addWholeLayers(pending, nullptr, n, left, right);
        waiting = false;
    }

private:
    const double* positions;
    std::int32_t n;
    bool unitSteps, loop;
    float* left;
    float* right;
    WholeLayer pending{};
    bool waiting = false;  // pending is yet to be added
};

}  // namespace

// The velocity zone of each frame of a run.
struct SampleVoice::ZoneRun {
    std::int32_t index[kChunk];
    std::int32_t neighbour[kChunk];  // -1 where the zone's own layer plays alone
    float weight[kChunk];
    // Over all frames: the lowest zone or neighbour, the highest, and the lowest and highest zone.
    std::int32_t lowest, highest, lowZone, topZone;
};

namespace {

// The gain of a layer in "dynamic" or "dynastack", by whether it is the frame's zone, its neighbour
// or above it: the crossfade for the zone and its neighbour ("dynamic"), the level above ("dynastack"),
// 0 where it does not sound.
template <class T, class M>
inline T zoneLayerGain(bool dynastack, M own, M neighbour, M above, T level, T w) {
    const T zero{};
    const T other = dynastack ? pick(above, level, zero) : pick(neighbour, neighbourGain(level, w), zero);
    return pick(own, ownGain(level, w), other);
}

// The gain kernel: zoneLayerGain of layer j at each of n frames, four at a time.
void zoneGains(std::int32_t j, bool dynastack, const SampleVoice::ZoneRun& zones, const float* levels, std::int32_t n,
               float* gains) {
    std::int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const LaneMask zone = loadLanes(zones.index + k);
        const LaneMask neighbour = loadLanes(zones.neighbour + k);
        storeLanes(gains + k, zoneLayerGain(dynastack, zone == j, neighbour == j, zone < j, loadLanes(levels + k),
                                            loadLanes(zones.weight + k)));
    }
    for (; k < n; ++k)
        gains[k] = zoneLayerGain(dynastack, zones.index[k] == j, zones.neighbour[k] == j, zones.index[k] < j,
                                 levels[k], zones.weight[k]);
}

}  // namespace

// The zone of each frame. With splits that do not rise, zone z holds the velocities
// S[z] < v <= S[z - 1]: when every velocity of the run lies in the zone of the first, no frame needs
// a search, and they are weighed four at a time. Otherwise each frame is searched, but once the
// glide has settled the velocity, so has its zone. A velocity that stands is weighed once.
void SampleVoice::findZones(const float* velocities, std::int32_t n, bool velocityStands, ZoneRun& zones) const {
    const Zone first = findZone(velocities[0]);
    const std::int32_t z = first.index;
    zones.lowZone = zones.topZone = z;
    if (velocityStands) {
        const std::int32_t neighbour = first.weight >= 1.0f ? -1 : first.neighbour;
        std::fill_n(zones.index, n, z);
        std::fill_n(zones.neighbour, n, neighbour);
        std::fill_n(zones.weight, n, first.weight);
        zones.lowest = neighbour >= 0 ? std::min(z, neighbour) : z;
        zones.highest = std::max(z, neighbour);
        return;
    }
    bool oneZone = true;
    for (std::int32_t j = 0; oneZone && j + 1 <= layerCount - 2; ++j) oneZone = splits[j] >= splits[j + 1];
    if (oneZone) {
        const bool top = z == 0, bottom = z == layerCount - 1;
        const float upper = top ? 0.0f : splits[z - 1], lower = bottom ? 0.0f : splits[z];
        std::int32_t outside = 0;  // counted rather than stopped at the first, so that it runs on vectors
        for (std::int32_t k = 0; k < n; ++k)
            outside += !((top | (velocities[k] <= upper)) & (bottom | (velocities[k] > lower)));
        oneZone = outside == 0;
    }
    if (!oneZone) {
        Zone zone = first;
        zones.lowest = layerCount, zones.highest = 0;
        for (std::int32_t k = 0; k < n; ++k) {
            if (k > 0 && !(velocities[k] == velocities[k - 1])) zone = findZone(velocities[k]);
            const std::int32_t neighbour = zone.weight >= 1.0f ? -1 : zone.neighbour;
            zones.index[k] = zone.index;
            zones.neighbour[k] = neighbour;
            zones.weight[k] = zone.weight;
            zones.lowest = std::min(zones.lowest, neighbour >= 0 ? std::min(zone.index, neighbour) : zone.index);
            zones.highest = std::max(zones.highest, std::max(zone.index, neighbour));
            zones.lowZone = std::min(zones.lowZone, zone.index);
            zones.topZone = std::max(zones.topZone, zone.index);
        }
        return;
    }
    // One zone: each neighbour is the zone below it or the one above (or none, -1, which for zone 0
    // is also the one below).
    LaneMask below = {}, above = {};
    std::int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        LaneMask neighbour;
        const Lanes w = weighZone(splits, layerCount, crossfadeFactor, z, loadLanes(velocities + k), neighbour);
        neighbour = pick(w >= 1.0f, LaneMask{} - 1, neighbour);
        storeLanes(zones.weight + k, w);
        storeLanes(zones.neighbour + k, neighbour);
        below |= (neighbour == z - 1) & (neighbour >= 0);
        above |= neighbour == z + 1;
    }
    bool anyBelow = below[0] | below[1] | below[2] | below[3], anyAbove = above[0] | above[1] | above[2] | above[3];
    for (; k < n; ++k) {
        std::int32_t neighbour;
        const float w = weighZone(splits, layerCount, crossfadeFactor, z, velocities[k], neighbour);
        neighbour = w >= 1.0f ? -1 : neighbour;
        zones.weight[k] = w;
        zones.neighbour[k] = neighbour;
        anyBelow = anyBelow || (neighbour >= 0 && neighbour == z - 1);
        anyAbove = anyAbove || neighbour == z + 1;
    }
    std::fill_n(zones.index, n, z);
    zones.lowest = anyBelow ? z - 1 : z;
    zones.highest = anyAbove ? z + 1 : z;
}

// Adding the layers of a frame in slot order gives the same sum as the order advance takes: the two
// layers of a crossfade are added to 0 and to each other, which does not depend on their order, and
// "stack" and "dynastack" play in slot order anyway.
void SampleVoice::playRun(Run& run, float* left, float* right) const {
    const std::int32_t n = run.frames;
    const std::int32_t effective = effectiveMode();
    const bool single = effective == kModeSequence || effective == kModeRandom || effective == kModeManual ||
                        effective == kModeAudition;
    const bool dynastack = effective == kModeDynastack;
    if (n == 0 || !(single || dynastack || effective == kModeStack || effective == kModeDynamic)) return;
    if (!looping) {
        // A sound that has run past the end of every sample it could play stays silent: the position
        // only grows. Reading on would add nothing.
        bool pastEnd = true;
        for (std::int32_t j = single ? slotIndex : 0; pastEnd && j < (single ? slotIndex + 1 : layerCount); ++j)
            pastEnd = !slots[j].channelData[0] || (run.positions[0] - 1.0) * slots[j].rateRatio >= slots[j].frameCount;
        if (pastEnd) return;
    }
    // The gains of the zone modes: two buffers, so that a layer waiting to be paired keeps its own.
    float gains[2][kChunk];
    LayerSum sum(run.positions, n, run.unitSteps, looping, left, right);
    if (effective == kModeAudition) {
        float* unity = run.velocities;  // which the audition does not read
        std::fill_n(unity, n, 1.0f);
        sum.add(slots[slotIndex], unity, true);
    } else if (single) {
        sum.add(slots[slotIndex], run.levels, run.levelsZeroFree);
    } else if (effective == kModeStack) {
        for (std::int32_t j = 0; j < layerCount; ++j) sum.add(slots[j], run.levels, run.levelsZeroFree);
    } else {
        ZoneRun zones;
        findZones(run.velocities, n, run.velocityStands, zones);
        // "dynastack" plays no neighbour, but every layer above the zone.
        const std::int32_t lowest = dynastack ? zones.lowZone : zones.lowest;
        const std::int32_t highest = dynastack ? layerCount - 1 : zones.highest, topZone = zones.topZone;
        std::int32_t computed = 0;
        for (std::int32_t j = lowest; j <= highest; ++j) {
            if (dynastack && j > topZone) {
                sum.add(slots[j], run.levels, run.levelsZeroFree);  // above the zone at every frame
            } else {
                float* g = gains[computed++ % 2];
                zoneGains(j, dynastack, zones, run.levels, n, g);
                sum.add(slots[j], g, false);
            }
        }
    }
    sum.finish();
}

std::int32_t SampleVoice::renderRun(float* left, float* right, std::int32_t n, bool release) {
    Run run;
    std::int32_t played = 0;
    while (played < n && position != 0.0) {
        planRun(std::min(n - played, kChunk), release, run);
        playRun(run, left + played, right + played);
        played += run.ended ? run.frames + 1 : run.frames;
        if (run.ended) break;
    }
    return played;
}
