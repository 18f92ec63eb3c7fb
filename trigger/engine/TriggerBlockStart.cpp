// What the audio thread does before a block: it applies what other threads left for it, takes the
// velocity splits its voices read, clears any state that a bad value made non-finite, and starts a
// hit that a sample-set change kept from starting in the block before.
#include <algorithm>
#include <cmath>

#include "trigger/engine/TriggerEffect.h"
#include "trigger/engine/ValueIndex.h"

namespace {

bool allFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

void clearIfNonFinite(ChebyshevFilter& filter) {
    if (!allFinite({filter.x1, filter.x2, filter.y1, filter.y2})) filter.x1 = filter.x2 = filter.y1 = filter.y2 = 0.0f;
}

void clearIfNonFinite(PeakFilter& filter) {
    if (!allFinite({filter.x1, filter.x2, filter.y1, filter.y2})) filter.x1 = filter.x2 = filter.y1 = filter.y2 = 0.0f;
}

void clearIfNonFinite(ToneFilter& filter) {
    if (!allFinite({filter.coefficient, filter.stage1, filter.stage2, filter.stage3, filter.stage4})) filter = ToneFilter{};
}

// A voice whose level, rate or position is not a number would stay so for good: it falls silent.
void clearIfNonFinite(SampleVoice& voice) {
    if (allFinite({voice.level, voice.rate, voice.velocity, voice.targetLevel, voice.targetRate, voice.targetVelocity}) &&
        std::isfinite(voice.position))
        return;
    voice.stop();
    voice.level = voice.rate = voice.velocity = 0.0f;
    voice.targetLevel = voice.targetRate = voice.targetVelocity = 0.0f;
}

void clearIfNonFinite(std::atomic<float>& meter) {
    if (!std::isfinite(meter.load(std::memory_order_relaxed))) meter.store(0.0f, std::memory_order_relaxed);
}

// The same rounding as the block processing's pitch of a velocity.
float pitchFactor(float octaves) { return static_cast<float>(std::exp2(static_cast<double>(octaves))); }

}  // namespace

void TriggerEffect::beginBlock(bool withVoices) {
    if (withVoices) {
        applyPendingSideEffects();
        // Splits outside 0..1 would weigh a crossfade with a negative or NaN share.
        const float* splits = programs[curProgram].velocitySplits;
        for (int k = 0; k < kSplitCount; ++k) {
            const float split = loadShared(splits[k]);
            voiceSplits[k] = split >= 0.0f ? std::min(split, 1.0f) : 0.0f;
        }
    }
    clearNonFiniteState(withVoices);
    if (withVoices && mainVoice && releaseVoice) startDeferredHit();
}

// Nothing here should turn non-finite from finite input and settings; this is the net under that, a
// few comparisons a block, so that one bad sample or value cannot silence the plug-in for good.
void TriggerEffect::clearNonFiniteState(bool withVoices) {
    clearIfNonFinite(lowCutFilter);
    clearIfNonFinite(highCutFilter);
    clearIfNonFinite(peakFilter);
    clearIfNonFinite(toneFilterLeft);
    clearIfNonFinite(toneFilterRight);
    if (!allFinite({excess, hitPeak, hitVelocity, midiTrigger, bendAmount})) {
        excess = hitPeak = hitVelocity = midiTrigger = bendAmount = 0.0f;
        holdCounter = 0;
    }
    clearIfNonFinite(detectorLevel);
    clearIfNonFinite(hitLevel);
    if (withVoices) {
        if (mainVoice) clearIfNonFinite(*mainVoice);
        if (releaseVoice) clearIfNonFinite(*releaseVoice);
    }
}

// As the block processing starts a hit, with this block's settings.
void TriggerEffect::startDeferredHit() {
    if (!deferredHit.pending) return;
    deferredHit.pending = false;
    if (!slots[0].channelData[0]) {
        mainVoice->stop();
        releaseVoice->stop();
        return;
    }
    const float v = deferredHit.velocity;
    const float levelMod = paramValues[kLevelMod];
    const float pitchMod = getParameterReal(kPitchMod);
    const int32 multiMode = truncToIndex(getParameterReal(kMultiMode), 0, 5);
    const int32 selected = truncToIndex(getParameterReal(kSampleSelect), 0, kSlotCount - 1);
    const bool loop = truncToIndex(getParameterReal(kPlayMode), 0, 2) == 2;
    const int32 layers = sampleCount.load(std::memory_order_relaxed);
    const bool selectedLoaded = slots[selected].channelData[0] != nullptr;
    releaseVoice->takeOver(*mainVoice);
    if (deferredHit.audition || multiMode == kModeManual) {
        if (!selectedLoaded) {
            mainVoice->stop();
            return;
        }
        mainVoice->manualIndex = selected;
        if (deferredHit.audition)
            mainVoice->start(1.0f, 1.0f, 1.0f, layers, kModeAudition, loop);
        else
            mainVoice->start(v * levelMod + 1.0f - levelMod, pitchFactor(pitchMod * v), v, layers, kModeManual, loop);
        return;
    }
    mainVoice->start(v * levelMod + 1.0f - levelMod, pitchFactor(pitchMod * v), v, layers, multiMode, loop);
}
