// Block processing: the detector signal, hit detection, the voices and the mix with the dry input.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "trigger/engine/DenormalGuard.h"
#include "trigger/engine/TriggerEffect.h"
#include "trigger/engine/ValueIndex.h"

namespace {

// Pitch factor of a velocity. In double precision, so that every platform's library rounds it to the
// same float.
float pitchFactor(float octaves) { return static_cast<float>(std::exp2(static_cast<double>(octaves))); }

// Raises a meter shared with the editor to at least value; the editor may reset it meanwhile.
void raiseMeter(std::atomic<float>& meter, float value) {
    float current = meter.load(std::memory_order_relaxed);
    while (value > current && !meter.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
}

}  // namespace

void TriggerEffect::processReplacing(float** inputs, float** outputs, int32 sampleFrames) {
    renderBlock(inputs, outputs, sampleFrames, false);
}

void TriggerEffect::process(float** inputs, float** outputs, int32 sampleFrames) {
    renderBlock(inputs, outputs, sampleFrames, true);
}

void TriggerEffect::renderBlock(float** inputs, float** outputs, int32 n, bool accumulate) {
    if (n <= 0 || !inputs || !outputs || !inputs[0] || !outputs[0]) return;
    const DenormalGuard flushDenormals;
    BlockPins pins;
    pins.in1 = inputs[0];
    pins.in2 = isInputConnected(1) ? inputs[1] : nullptr;
    pins.out1 = outputs[0];
    pins.out2 = isOutputConnected(1) ? outputs[1] : nullptr;
    secondOutputConnected.store(pins.out2 != nullptr, std::memory_order_relaxed);

    // When another thread is changing slots or voices, this block plays without them: detection
    // goes on, the wet part is silent.
    const bool withVoices = voiceGuard.tryEnter();
    if (withVoices) applyPendingSideEffects();
    const bool voicesUsable = withVoices && mainVoice && releaseVoice;

    Meters meters;
    meters.detector = detectorLevel.load(std::memory_order_relaxed);
    meters.hit = hitLevel.load(std::memory_order_relaxed);
    const float hitMeterBefore = meters.hit;

    // The scratch buffers were sized for the block size the host announced. A longer block is played
    // in pieces that fit, so that processing never allocates.
    const int32 piece = std::min({sideChain.capacity(), savedLeft.capacity(), savedRight.capacity()});
    if (piece <= 0) {
        // No scratch memory at all: silence rather than a block that never ends.
        if (!accumulate) {
            std::fill_n(pins.out1, n, 0.0f);
            if (pins.out2) std::fill_n(pins.out2, n, 0.0f);
        }
        if (withVoices) voiceGuard.leave();
        return;
    }
    for (int32 first = 0; first < n; first += piece) {
        const int32 length = std::min(piece, n - first);
        BlockPins part = pins;
        part.in1 += first;
        if (part.in2) part.in2 += first;
        part.out1 += first;
        if (part.out2) part.out2 += first;
        renderPiece(part, length, first, n - 1, voicesUsable, accumulate, meters);
    }

    if (withVoices) voiceGuard.leave();

    raiseMeter(detectorLevel, meters.detector);
    if (meters.bent) {
        // A bend sets the meter to the bent velocity, which may be lower than what it held.
        float expected = hitMeterBefore;
        if (!hitLevel.compare_exchange_strong(expected, meters.hit, std::memory_order_relaxed))
            hitLevel.store(meters.hit, std::memory_order_relaxed);
    } else {
        raiseMeter(hitLevel, meters.hit);
    }
}

namespace {

// The detector filters that are switched on, all in one pass so that their recursions overlap;
// each works on a copy that the compiler keeps in registers.
template <bool kLow, bool kHigh, bool kPeak>
void filterDetector(ChebyshevFilter& lowCut, ChebyshevFilter& highCut, PeakFilter& peak, float* d, int32 n) {
    ChebyshevFilter low = lowCut, high = highCut;
    PeakFilter band = peak;
    for (int32 i = 0; i < n; ++i) {
        float x = d[i];
        if constexpr (kLow) x = low.process(x);
        if constexpr (kHigh) x = high.process(x);
        if constexpr (kPeak) x = band.process(x);
        d[i] = x;
    }
    if constexpr (kLow) lowCut = low;
    if constexpr (kHigh) highCut = high;
    if constexpr (kPeak) peak = band;
}

using DetectorPass = void (*)(ChebyshevFilter&, ChebyshevFilter&, PeakFilter&, float*, int32);
constexpr DetectorPass kDetectorPasses[8] = {
    filterDetector<false, false, false>, filterDetector<false, false, true>, filterDetector<false, true, false>,
    filterDetector<false, true, true>,   filterDetector<true, false, false>, filterDetector<true, false, true>,
    filterDetector<true, true, false>,   filterDetector<true, true, true>,
};

// The dry input plus, where a voice sounded, the wet sound: first into the wet arrays, which nothing
// else can reach, then onto the outputs, so that both loops run on whole vectors whether or not a host
// hands the same arrays for input and output. The wet arrays are read at every sample and the sum
// chosen afterwards; where no voice sounded they hold stale but harmless numbers.
template <bool kStereoOut, bool kAccumulate>
void mixRun(const float* in1, const float* in2, const float* __restrict d, float* __restrict wetLeft,
            float* __restrict wetRight, float dry, float wet, int32 n, float* out1, float* out2) {
    // Minus infinity is the one float equal to it, so comparing the bits says the same, and the choice
    // made with masks of bits runs on whole vectors.
    constexpr std::uint32_t kSilentBits = 0xff800000u;
    auto choose = [](std::uint32_t mask, float ifSet, float otherwise) {
        return std::bit_cast<float>((std::bit_cast<std::uint32_t>(ifSet) & mask) |
                                    (std::bit_cast<std::uint32_t>(otherwise) & ~mask));
    };
    for (int32 i = 0; i < n; ++i) {
        const std::uint32_t voiced = std::bit_cast<std::uint32_t>(d[i]) == kSilentBits ? 0u : ~0u;
        const float left = dry * in1[i];
        wetLeft[i] = choose(voiced, wet * wetLeft[i] + left, left);
        if constexpr (kStereoOut) {
            const float right = dry * in2[i];
            wetRight[i] = choose(voiced, wet * wetRight[i] + right, right);
        }
    }
    auto store = [n](const float* __restrict from, float* to) {
        for (int32 i = 0; i < n; ++i) to[i] = kAccumulate ? to[i] + from[i] : from[i];
    };
    store(wetLeft, out1);
    if constexpr (kStereoOut) store(wetRight, out2);
}

using MixPass = void (*)(const float*, const float*, const float*, float*, float*, float, float, int32, float*,
                         float*);
// By second output, second input (which only the stereo mix reads) and accumulation.
constexpr MixPass kMixPasses[8] = {
    mixRun<false, false>, mixRun<false, true>, mixRun<false, false>, mixRun<false, true>,
    mixRun<true, false>,  mixRun<true, true>,  mixRun<true, false>,  mixRun<true, true>,
};

}  // namespace

// The piece is played in passes: the detector signal and its filters; then, sample by sample, the
// events, the hit detection and the voices, whose sound goes to savedLeft and savedRight and through
// the tone filters run by run; then the mix with the dry input, which replaces or (accumulate) adds
// to the outputs. All inputs are read before the first output is written, so a host may hand the
// same arrays for both.
void TriggerEffect::renderPiece(const BlockPins& pins, int32 n, int32 firstFrame, int32 lastFrame, bool voices,
                                bool accumulate, Meters& meters) {
    const float* in1 = pins.in1;
    const float* in2 = pins.in2;
    float* out1 = pins.out1;
    float* out2 = pins.out2;

    // Parameters, read once.
    const bool listen = paramValues[kFilterListen] >= 0.5f;
    const int32 playMode = truncToIndex(getParameterReal(kPlayMode), 0, 2);
    float threshold = paramValues[kTriggerLevel];
    if (!(threshold > 0.0f)) threshold = 0.01f;
    const float range = 1.000001f - threshold;
    const float levelMod = paramValues[kLevelMod];
    const float filterMod = paramValues[kFilterMod];
    const float pitchMod = getParameterReal(kPitchMod);
    const float dry = 2.0f * paramValues[kDryLevel];
    const float wet = 2.0f * paramValues[kWetLevel];
    const int32 multiMode = truncToIndex(getParameterReal(kMultiMode), 0, 5);
    const int32 selected = truncToIndex(getParameterReal(kSampleSelect), 0, kSlotCount - 1);
    const float hold = sampleRate * getParameterReal(kHoldTime) / 1000.0f;
    const int32 holdSamples = hold > 0.0f ? static_cast<int32>(std::min(hold, 2.0e9f)) : 0;
    const float audition = auditionLevel.load(std::memory_order_relaxed);
    const float gainIn = preGain;
    const bool loop = playMode == 2;

    // The detector signal.
    float* d = sideChain.data();
    if (in2) {
        for (int32 i = 0; i < n; ++i) d[i] = std::clamp((in1[i] + in2[i]) * 0.125f, -0.5f, 0.5f);
    } else {
        for (int32 i = 0; i < n; ++i) d[i] = std::clamp(in1[i] * 0.25f, -0.5f, 0.5f);
    }
    const bool lowCutOn = paramValues[kLowCutFreq] > 0.0f;
    const bool highCutOn = paramValues[kHighCutFreq] < 1.0f;
    const bool peakOn = paramValues[kPeakGain] != 0.5f;
    if (lowCutOn) lowCutFilter.configure(getParameterReal(kLowCutFreq), true, 10.0f);
    if (highCutOn) highCutFilter.configure(getParameterReal(kHighCutFreq), false, 10.0f);
    if (peakOn) peakFilter.configure(getParameterReal(kPeakFreq), getParameterReal(kPeakGain), getParameterReal(kPeakQ), 4);
    if (lowCutOn || highCutOn || peakOn)
        kDetectorPasses[(lowCutOn ? 4 : 0) + (highCutOn ? 2 : 0) + (peakOn ? 1 : 0)](lowCutFilter, highCutFilter,
                                                                                     peakFilter, d, n);
    if (listen) {
        for (int32 i = 0; i < n; ++i) {
            const float x = 4.0f * d[i];
            out1[i] = accumulate ? out1[i] + x : x;
            if (out2) out2[i] = accumulate ? out2[i] + x : x;
        }
    }

    const bool slotZeroLoaded = voices && slots[0].channelData[0] != nullptr;
    const bool selectedLoaded = voices && slots[selected].channelData[0] != nullptr;
    const int32 layers = sampleCount.load(std::memory_order_relaxed);
    // The pitch of a bend changes with the bend only, not at every sample it lasts.
    float bentVelocity = std::nanf("");
    float bentRate = 1.0f;
    auto setTone = [&](float amount) {
        const float f = 0.5f * (amount * filterMod + 1.0f - filterMod);
        toneFilterLeft.setCutoff(f);
        toneFilterRight.setCutoff(f);
    };
    // The voices' sound of each sample; d[i], read by then, becomes the tone filters' coefficient
    // for that sample, or minus infinity, which no finite setting gives, where no voice sounded.
    float* wetLeft = savedLeft.data();
    float* wetRight = savedRight.data();
    constexpr float kSilent = -std::numeric_limits<float>::infinity();
    // The voices are rendered in runs, up to the sample where the detection next changes them.
    int32 rendered = 0;
    // The tone filters follow the voices run by run, in the order the runs are rendered, which is the
    // order of the samples; as they always did, they end the piece holding the coefficient of the last
    // sample they filtered.
    const bool toneOn = filterMod != 0.0f;
    bool toned = false;
    float lastToneCoefficient = 0.0f;
    auto filterTone = [&](int32 first, int32 count, float coefficient) {
        if (!toneOn || count <= 0) return;
        toneRun(toneFilterLeft, toneFilterRight, wetLeft + first, wetRight + first, d + first, count, out2 != nullptr);
        toned = true;
        lastToneCoefficient = coefficient;
    };
    auto renderVoicesTo = [&](int32 upTo) {
        if (listen || !voices) {
            rendered = upTo;
            return;
        }
        constexpr int32 kRun = 128;
        while (rendered < upTo) {
            if (!mainVoice->isPlaying() && !releaseVoice->isPlaying()) {
                rendered = upTo;
                return;
            }
            const int32 m = std::min(upTo - rendered, kRun);
            const float coefficient = toneFilterLeft.coefficient;
            if (out2 && !releaseVoice->isPlaying()) {
                // The main voice alone, straight into the wet arrays: its sum plus nothing is itself.
                std::fill_n(wetLeft + rendered, m, 0.0f);
                std::fill_n(wetRight + rendered, m, 0.0f);
                mainVoice->renderRun(wetLeft + rendered, wetRight + rendered, m, false);
                std::fill_n(d + rendered, m, coefficient);
                filterTone(rendered, m, coefficient);
                rendered += m;
                continue;
            }
            float aL[kRun] = {}, aR[kRun] = {}, bL[kRun] = {}, bR[kRun] = {};
            const int32 mainFrames = mainVoice->renderRun(aL, aR, m, false);
            const int32 sounding = std::max(mainFrames, releaseVoice->renderRun(bL, bR, m, true));
            float* __restrict toLeft = wetLeft + rendered;
            float* __restrict toRight = wetRight + rendered;
            if (out2) {
                for (int32 k = 0; k < sounding; ++k) toLeft[k] = aL[k] + bL[k];
                for (int32 k = 0; k < sounding; ++k) toRight[k] = aR[k] + bR[k];
            } else {
                for (int32 k = 0; k < sounding; ++k) toLeft[k] = ((aL[k] + bL[k]) + (aR[k] + bR[k])) * 0.5f;
            }
            std::fill_n(d + rendered, sounding, coefficient);
            filterTone(rendered, sounding, coefficient);
            rendered += m;
        }
    };

    // The detection state in locals for the loop: the compiler cannot tell the members from the
    // floats the loop stores, and would load and store them at every sample.
    float excessNow = excess, peak = hitPeak, velocityNow = hitVelocity, trigger = midiTrigger, bend = bendAmount;
    int32 holdNow = holdCounter, next = nextEvent;
    float detectorMeter = meters.detector, hitMeter = meters.hit;
    bool bentMeter = meters.bent;
    for (int32 i = 0; i < n; ++i) {
        const int32 frame = firstFrame + i;
        // Events late or out of the block are applied at the nearest sample: the last one.
        while (events[next].frame >= 0 && (events[next].frame <= frame || frame == lastFrame)) {
            TriggerEvent& event = events[next++];
            if (event.kind == kEventBend) {
                bend = event.bend;
            } else {
                trigger = event.value;
                if (event.value == 0.0f) peak = 0.0f;
            }
            event.frame = -1;  // consumed
        }

        // No hit, no note, no click and no bend: the samples under the level change nothing but the
        // detector meter, up to the next event or the first sample that reaches the level.
        if (peak == 0.0f && holdNow == 0 && !(audition + trigger > 0.0f) && !(bend != 0.0f && velocityNow != 10.0f) &&
            range > 0.0f && !(voices && playMode != 1 && mainVoice->isPlaying())) {
            int32 stop = n;
            if (events[next].frame >= 0) stop = std::clamp(std::min(events[next].frame, lastFrame) - firstFrame, i, n);
            int32 j = i;
            // Eight at a time while all eight stay under the level, with the meter's comparisons in
            // the order of the samples.
            for (; j + 8 <= stop; j += 8) {
                float quiet[8];
                int32 below = 0;
                for (int32 t = 0; t < 8; ++t) quiet[t] = std::min(std::fabs(d[j + t] * gainIn * 4.0f), 1.0f);
                for (int32 t = 0; t < 8; ++t) below += quiet[t] < threshold;
                if (below != 8) break;
                for (int32 t = 0; t < 8; ++t) detectorMeter = quiet[t] > detectorMeter ? quiet[t] : detectorMeter;
                for (int32 t = 0; t < 8; ++t) d[j + t] = kSilent;
            }
            for (; j < stop; ++j) {
                const float quiet = std::min(std::fabs(d[j] * gainIn * 4.0f), 1.0f);
                if (!(quiet < threshold)) break;
                if (quiet > detectorMeter) detectorMeter = quiet;
                d[j] = kSilent;
            }
            if (j > i) {
                excessNow = 0.0f;
                if (excessNow > hitMeter) hitMeter = excessNow;
                i = j - 1;
                continue;
            }
        }

        // A hit going on, or its hold: samples that neither raise the hit nor end the hold change only
        // the meters, the excess and the hold count, in one tight loop up to the next event. The hold
        // must outlast each sample, so that the sample that ends it, and what it does to the voices,
        // takes the long way.
        if (!(audition + trigger > 0.0f) && !(bend != 0.0f && velocityNow != 10.0f) && range > 0.0f &&
            !(threshold > peak && voices && playMode != 1 && mainVoice->isPlaying())) {
            int32 stop = n;
            if (events[next].frame >= 0) stop = std::clamp(std::min(events[next].frame, lastFrame) - firstFrame, i, n);
            int32 j = i;
            // Eight at a time while the hold outlasts them and all eight stay under the level.
            for (; j + 8 <= stop && holdNow >= 8; j += 8) {
                float level[8];
                int32 below = 0;
                for (int32 t = 0; t < 8; ++t) level[t] = std::min(std::fabs(d[j + t] * gainIn * 4.0f), 1.0f);
                for (int32 t = 0; t < 8; ++t) below += level[t] < threshold;
                if (below != 8) break;
                for (int32 t = 0; t < 8; ++t) detectorMeter = level[t] > detectorMeter ? level[t] : detectorMeter;
                for (int32 t = 0; t < 8; ++t) d[j + t] = kSilent;
                excessNow = 0.0f;
                if (excessNow > hitMeter) hitMeter = excessNow;
                holdNow -= 8;
            }
            for (; j < stop; ++j) {
                const float level = std::min(std::fabs(d[j] * gainIn * 4.0f), 1.0f);
                if (level < threshold) {
                    if (holdNow == 0) break;
                    excessNow = 0.0f;
                } else {
                    if (!(peak >= level) || holdSamples == 0) break;
                    excessNow = (level - threshold) / range;
                    holdNow = holdSamples;
                }
                if (level > detectorMeter) detectorMeter = level;
                d[j] = kSilent;
                if (excessNow > hitMeter) hitMeter = excessNow;
                holdNow -= 1;
            }
            if (j > i) {
                i = j - 1;
                continue;
            }
        }

        float a = std::min(std::fabs(d[i] * gainIn * 4.0f), 1.0f);
        d[i] = kSilent;
        if (a > detectorMeter) detectorMeter = a;
        const float external = audition + trigger;
        float v;
        if (external > 0.0f) {
            // A MIDI note or a click on the waveform stands in for the detector.
            v = external;
            a = external * range + threshold;
        } else if (a < threshold && range > 0.0f) {
            v = -1.0f;  // below the level, so (a - T) / R is negative: spare the division
        } else {
            v = (a - threshold) / range;
        }

        if (v < 0.0f) {
            excessNow = 0.0f;
        } else {
            excessNow = v;
            holdNow = holdSamples;
            if (peak >= a) {
                // the hit goes on
            } else if (peak >= threshold) {
                // The hit is still rising: the voice follows.
                renderVoicesTo(i);
                if (voices) mainVoice->retarget(v * levelMod + 1.0f - levelMod, pitchFactor(pitchMod * v), v);
                velocityNow = v;
                if (filterMod > 0.0f) setTone(excessNow);
                peak = a;
            } else {
                renderVoicesTo(i);
                // Without the voices this block, the hit is still detected and keeps its velocity.
                if (!voices) velocityNow = external == 1.0f && audition == 1.0f ? 10.0f : v;
                if (voices) {
                    if (!slotZeroLoaded) {
                        mainVoice->stop();
                        releaseVoice->stop();
                    } else {
                        releaseVoice->takeOver(*mainVoice);
                        const float level = v * levelMod + 1.0f - levelMod;
                        // Only the click, not a MIDI note of full velocity, is the audition at unity.
                        // A hit on the empty slot after the last sample plays nothing new; the sound
                        // before it fades in the release voice rather than going on beside its copy.
                        if (external == 1.0f && audition == 1.0f) {
                            if (selectedLoaded) {
                                mainVoice->manualIndex = selected;
                                mainVoice->start(1.0f, 1.0f, 1.0f, layers, kModeAudition, loop);
                                velocityNow = 10.0f;
                            } else {
                                mainVoice->stop();
                            }
                        } else if (multiMode == kModeManual) {
                            if (selectedLoaded) {
                                mainVoice->manualIndex = selected;
                                mainVoice->start(level, pitchFactor(pitchMod * v), v, layers, kModeManual, loop);
                                velocityNow = v;
                            } else {
                                mainVoice->stop();
                            }
                        } else {
                            mainVoice->start(level, pitchFactor(pitchMod * v), v, layers, multiMode, loop);
                            velocityNow = v;
                        }
                    }
                }
                if (filterMod > 0.0f) setTone(excessNow);
                peak = a;
            }
        }

        if (bend != 0.0f && velocityNow != 10.0f) {
            const float w = bend + velocityNow;
            const float c = std::clamp(w, 0.0f, 1.0f);
            hitMeter = c;
            bentMeter = true;
            if (!(w == bentVelocity)) {
                bentVelocity = w;
                bentRate = pitchFactor(pitchMod * w);
            }
            // A bend that stands still changes nothing, and the voices keep rendering in one run.
            const float bentLevel = c * levelMod + 1.0f - levelMod;
            const float toneCoefficient = 2.0f * (0.5f * (c * filterMod + 1.0f - filterMod));
            if ((voices && !(mainVoice->targetLevel == bentLevel && mainVoice->targetRate == bentRate &&
                             mainVoice->targetVelocity == c)) ||
                (filterMod > 0.0f && !(toneFilterLeft.coefficient == toneCoefficient))) {
                renderVoicesTo(i);
                if (voices) mainVoice->retarget(bentLevel, bentRate, c);
                if (filterMod > 0.0f) setTone(c);
            }
        } else if (excessNow > hitMeter) {
            hitMeter = excessNow;
        }

        if (holdNow == 0)
            peak = 0.0f;
        else
            holdNow -= 1;

        if (voices && playMode != 1 && threshold > peak && mainVoice->isPlaying()) {
            renderVoicesTo(i);
            releaseVoice->takeOver(*mainVoice);
            mainVoice->stop();
        }

    }
    excess = excessNow;
    hitPeak = peak;
    hitVelocity = velocityNow;
    midiTrigger = trigger;
    bendAmount = bend;
    holdCounter = holdNow;
    nextEvent = next;
    meters.detector = detectorMeter;
    meters.hit = hitMeter;
    meters.bent = bentMeter;
    if (listen) return;  // the voices stand still
    renderVoicesTo(n);
    if (toned) toneFilterLeft.coefficient = lastToneCoefficient;

    const MixPass mix = kMixPasses[(out2 ? 4 : 0) + (in2 ? 2 : 0) + (accumulate ? 1 : 0)];
    mix(in1, in2 ? in2 : in1, d, wetLeft, wetRight, dry, wet, n, out1, out2);
}

void TriggerEffect::setBlockSize(int32 size) {
    AudioEffectX::setBlockSize(size);
    // Hosts announce the block size while processing is suspended, so the buffers are free to change.
    if (size > 0) {
        sideChain.reserve(size);
        savedLeft.reserve(size);
        savedRight.reserve(size);
    }
}
