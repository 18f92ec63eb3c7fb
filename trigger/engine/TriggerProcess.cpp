// Block processing: the detector signal, hit detection, the voices and the mix with the dry input.
#include <algorithm>
#include <cmath>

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
    std::int32_t piece = sideChain.capacity();
    if (accumulate) piece = std::min({piece, savedLeft.capacity(), savedRight.capacity()});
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
        if (accumulate) {
            std::copy_n(part.out1, length, savedLeft.data());
            if (part.out2) std::copy_n(part.out2, length, savedRight.data());
        }
        renderPiece(part, length, first, n - 1, voicesUsable, meters);
        if (accumulate) {
            for (int32 i = 0; i < length; ++i) part.out1[i] += savedLeft.data()[i];
            if (part.out2)
                for (int32 i = 0; i < length; ++i) part.out2[i] += savedRight.data()[i];
        }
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

void TriggerEffect::applyEvent(TriggerEvent& event) {
    if (event.kind == kEventBend) {
        bendAmount = event.bend;
    } else {
        midiTrigger = event.value;
        if (event.value == 0.0f) hitPeak = 0.0f;
    }
    event.frame = -1;
}

void TriggerEffect::renderPiece(const BlockPins& pins, int32 n, int32 firstFrame, int32 lastFrame, bool voices,
                                Meters& meters) {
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
    if (paramValues[kLowCutFreq] > 0.0f) {
        lowCutFilter.configure(getParameterReal(kLowCutFreq), true, 10.0f);
        for (int32 i = 0; i < n; ++i) d[i] = lowCutFilter.process(d[i]);
    }
    if (paramValues[kHighCutFreq] < 1.0f) {
        highCutFilter.configure(getParameterReal(kHighCutFreq), false, 10.0f);
        for (int32 i = 0; i < n; ++i) d[i] = highCutFilter.process(d[i]);
    }
    if (paramValues[kPeakGain] != 0.5f) {
        peakFilter.configure(getParameterReal(kPeakFreq), getParameterReal(kPeakGain), getParameterReal(kPeakQ), 4);
        for (int32 i = 0; i < n; ++i) d[i] = peakFilter.process(d[i]);
    }
    if (listen) {
        for (int32 i = 0; i < n; ++i) out1[i] = 4.0f * d[i];
        if (out2) std::copy_n(out1, n, out2);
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

    for (int32 i = 0; i < n; ++i) {
        const int32 frame = firstFrame + i;
        // Events late or out of the block are applied at the nearest sample: the last one.
        while (events[nextEvent].frame >= 0 && (events[nextEvent].frame <= frame || frame == lastFrame))
            applyEvent(events[nextEvent++]);

        const float dryL = in1[i];
        const float dryR = in2 ? in2[i] : in1[i];

        float a = std::min(std::fabs(d[i] * gainIn * 4.0f), 1.0f);
        if (a > meters.detector) meters.detector = a;
        const float external = audition + midiTrigger;
        float v = (a - threshold) / range;
        if (external > 0.0f) {
            // A MIDI note or a click on the waveform stands in for the detector.
            v = external;
            a = external * range + threshold;
        }

        if (v < 0.0f) {
            excess = 0.0f;
        } else {
            excess = v;
            holdCounter = holdSamples;
            if (hitPeak >= a) {
                // the hit goes on
            } else if (hitPeak >= threshold) {
                // The hit is still rising: the voice follows.
                if (voices) mainVoice->retarget(v * levelMod + 1.0f - levelMod, pitchFactor(pitchMod * v), v);
                hitVelocity = v;
                if (filterMod > 0.0f) setTone(excess);
                hitPeak = a;
            } else {
                // Without the voices this block, the hit is still detected and keeps its velocity.
                if (!voices) hitVelocity = external == 1.0f && audition == 1.0f ? 10.0f : v;
                if (voices) {
                    if (!slotZeroLoaded) {
                        mainVoice->stop();
                        releaseVoice->stop();
                    } else {
                        releaseVoice->takeOver(*mainVoice);
                        const float level = v * levelMod + 1.0f - levelMod;
                        // Only the click, not a MIDI note of full velocity, is the audition at unity.
                        if (external == 1.0f && audition == 1.0f) {
                            if (selectedLoaded) {
                                mainVoice->manualIndex = selected;
                                mainVoice->start(1.0f, 1.0f, 1.0f, layers, kModeAudition, loop);
                                hitVelocity = 10.0f;
                            }
                        } else if (multiMode == kModeManual) {
                            if (selectedLoaded) {
                                mainVoice->manualIndex = selected;
                                mainVoice->start(level, pitchFactor(pitchMod * v), v, layers, kModeManual, loop);
                                hitVelocity = v;
                            }
                        } else {
                            mainVoice->start(level, pitchFactor(pitchMod * v), v, layers, multiMode, loop);
                            hitVelocity = v;
                        }
                    }
                }
                if (filterMod > 0.0f) setTone(excess);
                hitPeak = a;
            }
        }

        if (bendAmount != 0.0f && hitVelocity != 10.0f) {
            const float w = bendAmount + hitVelocity;
            const float c = std::clamp(w, 0.0f, 1.0f);
            meters.hit = c;
            meters.bent = true;
            if (!(w == bentVelocity)) {
                bentVelocity = w;
                bentRate = pitchFactor(pitchMod * w);
            }
            if (voices) mainVoice->retarget(c * levelMod + 1.0f - levelMod, bentRate, c);
            if (filterMod > 0.0f) setTone(c);
        } else if (excess > meters.hit) {
            meters.hit = excess;
        }

        if (holdCounter == 0)
            hitPeak = 0.0f;
        else
            holdCounter -= 1;

        if (voices && playMode != 1 && threshold > hitPeak && mainVoice->isPlaying()) {
            releaseVoice->takeOver(*mainVoice);
            mainVoice->stop();
        }

        if (listen) continue;  // the voices stand still
        float left = dry * dryL;
        float right = dry * dryR;
        if (voices && (mainVoice->isPlaying() || releaseVoice->isPlaying())) {
            float aL = 0.0f, aR = 0.0f, bL = 0.0f, bR = 0.0f;
            mainVoice->render(aL, aR);
            releaseVoice->renderRelease(bL, bR);
            const float sumL = aL + bL;
            const float sumR = aR + bR;
            if (out2) {
                const float toneL = filterMod != 0.0f ? 4.0f * toneFilterLeft.process(0.25f * sumL) : sumL;
                const float toneR = filterMod != 0.0f ? 4.0f * toneFilterRight.process(0.25f * sumR) : sumR;
                left = wet * toneL + left;
                right = wet * toneR + right;
            } else {
                const float mono = (sumL + sumR) * 0.5f;
                left = wet * (filterMod != 0.0f ? 4.0f * toneFilterLeft.process(0.25f * mono) : mono) + left;
            }
        }
        out1[i] = left;
        if (out2) out2[i] = right;
    }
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
