// What the audio thread does before a block: it applies what other threads left for it, takes the
// velocity splits its voices read, clears any state that a bad value made non-finite, and starts a
// hit that a sample-set change kept from starting in the block before.
#include <algorithm>
#include <cmath>

#include "trigger/engine/HitShape.h"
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

}  // namespace

void TriggerEffect::beginBlock(bool withVoices) {
    takeStrokeModel();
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
    if (!allFinite({detection.excess, detection.hitPeak, detection.hitVelocity, detection.midiTrigger,
                    detection.bendAmount})) {
        const int32 next = detection.nextEvent;
        detection = {};
        detection.nextEvent = next;
    }
    clearIfNonFinite(detectorLevel);
    clearIfNonFinite(hitLevel);
    if (withVoices) {
        if (mainVoice) clearIfNonFinite(*mainVoice);
        if (releaseVoice) clearIfNonFinite(*releaseVoice);
    }
}

// As the block processing starts a hit, with this block's settings.
TriggerEffect::Voicing TriggerEffect::voicing() {
    Voicing v;
    v.levelMod = paramValues[kLevelMod];
    v.pitchMod = getParameterReal(kPitchMod);
    v.multiMode = truncToIndex(getParameterReal(kMultiMode), 0, 5);
    v.selected = truncToIndex(getParameterReal(kSampleSelect), 0, kSlotCount - 1);
    v.layers = sampleCount.load(std::memory_order_relaxed);
    v.loop = truncToIndex(getParameterReal(kPlayMode), 0, 2) == 2;
    v.slotZeroLoaded = slots[0].channelData[0] != nullptr;
    v.selectedLoaded = slots[v.selected].channelData[0] != nullptr;
    return v;
}

bool TriggerEffect::startVoices(float v, bool audition, const Voicing& h) {
    if (!h.slotZeroLoaded) {
        mainVoice->stop();
        releaseVoice->stop();
        return false;
    }
    SampleVoice& voice = *mainVoice;
    releaseVoice->takeOver(voice);
    // A hit on the empty slot after the last sample plays nothing new; the sound before it fades in
    // the release voice rather than going on beside its copy.
    if ((audition || h.multiMode == kModeManual) && !h.selectedLoaded) {
        voice.stop();
        return false;
    }
    if (audition || h.multiMode == kModeManual) voice.manualIndex = h.selected;
    if (audition)
        voice.start(1.0f, 1.0f, 1.0f, h.layers, kModeAudition, h.loop);
    else
        voice.start(hitLevelOf(v, h.levelMod), hitRateOf(v, h.pitchMod), v, h.layers, h.multiMode, h.loop);
    return true;
}

void TriggerEffect::startDeferredHit() {
    if (!deferredHit.pending) return;
    deferredHit.pending = false;
    startVoices(deferredHit.velocity, deferredHit.audition, voicing());
}
