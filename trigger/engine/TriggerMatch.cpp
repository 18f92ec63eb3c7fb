// "Match" and "Key Margin": each hit the finder marks is kept only where it is the drum's own stroke,
// not the bleed of the others: where the learned model takes its fingerprint over the look-ahead
// window for the drum's, and where it stands over what the key input shows of the other microphones.
#include <algorithm>
#include <cmath>

#include "trigger/engine/TriggerEffect.h"

namespace {
// The rate whose slices are the shortest the fingerprint will see: memory for it serves every rate.
constexpr float kLowestPreparedRate = 8000.0f;
constexpr float kLongestLookaheadMs = 10.0f;
}  // namespace

void TriggerEffect::setStrokeModel(const StrokeModel& model) {
    const SpinLockScope scope(modelLock);
    hostModel = model;
    modelPending.store(true);
}

StrokeModel TriggerEffect::strokeModel() const {
    const SpinLockScope scope(modelLock);
    return hostModel;
}

void TriggerEffect::prepareFingerprint() {
    const int32 piece = std::max<int32>(1, sideChain.capacity());
    fingerprint.prepare(kLowestPreparedRate, piece, kLongestLookaheadMs);
    fingerprint.prepare(usableSampleRate(), piece, kLongestLookaheadMs);
    fingerprintRunning = false;
    // The key gate's memory is for one rate: a rate the audio thread takes later leaves it unused
    // until the next time the host suspends.
    const float rate = usableSampleRate();
    const auto lookahead = static_cast<int32>(std::ceil(rate * kLongestLookaheadMs / 1000.0f));
    keyGateRate = keyGate.allocate(rate, piece + lookahead + 1) ? rate : 0.0f;
    keyGateRunning = false;
}

// Never waits: a model set while its setter holds the lock comes a block later.
void TriggerEffect::takeStrokeModel() {
    if (!modelPending.load(std::memory_order_relaxed)) return;
    const SpinLockTryScope scope(modelLock);
    if (!scope.held()) return;
    audioModel = hostModel;
    modelPending.store(false);
}

void TriggerEffect::feedFingerprint(const float* raw, int32 n, std::int64_t start) {
    if (!fingerprintRunning || fingerprint.sampleRate() != usableSampleRate()) {
        // Started now, or at a new rate: the fingerprint's timeline begins with this piece, and the
        // onsets waiting on the old one are gone with it.
        fingerprint.prepare(usableSampleRate(), std::max<int32>(1, sideChain.capacity()), kLongestLookaheadMs);
        fingerprint.reset();
        fingerprintOrigin = start;
        fingerprintRunning = true;
        learnWaitingCount = 0;
    }
    fingerprint.push(raw, n);
}

bool TriggerEffect::drumStroke(const HitFinder::Mark& mark, std::int64_t start, int32 latency, float match) {
    float features[StrokeFingerprint::kFeatures] = {};
    const std::int64_t onset = start + mark.frame - latency - fingerprintOrigin;
    const int frames = fingerprint.describe(onset, features);
    // A stroke the window shows nothing of yet (no look-ahead) passes as without "Match".
    return frames == 0 || audioModel.score(features, frames) >= match;
}

float TriggerEffect::Refusals::highestIn(int32 begin, int32 end) const {
    float highest = 0.0f;
    for (int32 k = 0; k < count; ++k)
        if (marks[k].frame >= begin && marks[k].frame < end) highest = std::max(highest, marks[k].amplitude);
    return highest;
}

bool TriggerEffect::feedKeyGate(const float* raw, const float* key, int32 n, std::int64_t start) {
    if (keyGateRate != usableSampleRate()) return false;  // no memory for this rate: nothing is judged
    if (!keyGateRunning) {
        keyGate.reset();
        keyGateOrigin = start;
        keyGateRunning = true;
    }
    keyGate.process(raw, key, n);
    return true;
}

bool TriggerEffect::ownStroke(const HitFinder::Mark& mark, std::int64_t start, int32 latency, float marginDb) const {
    return keyGate.owns(start + mark.frame - latency - keyGateOrigin, latency, marginDb);
}
