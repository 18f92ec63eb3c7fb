// "Match": each hit the finder marks is described by its fingerprint over the look-ahead window and
// kept only where the learned model takes it for the drum's own stroke rather than the bleed's.
#include <algorithm>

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
}

// Never waits: a model set while its setter holds the lock comes a block later.
void TriggerEffect::takeStrokeModel() {
    if (!modelPending.load(std::memory_order_relaxed)) return;
    const SpinLockTryScope scope(modelLock);
    if (!scope.held()) return;
    audioModel = hostModel;
    modelPending.store(false);
}

int32 TriggerEffect::keepDrumMarks(const float* raw, int32 n, std::int64_t start, int32 latency, float match,
                                   HitFinder::Mark* marks, int32 count, Refusals& refused) {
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
    if (learnRunning || learningOn()) learnStrokes(n, start, latency, marks, count);
    refused.count = 0;
    if (!(match > 0.0f) || !audioModel.learned()) return count;
    int32 kept = 0;
    float features[StrokeFingerprint::kFeatures] = {};
    for (int32 k = 0; k < count; ++k) {
        const std::int64_t onset = start + marks[k].frame - latency - fingerprintOrigin;
        const int frames = fingerprint.describe(onset, features);
        // A stroke the window shows nothing of yet (no look-ahead) passes as without "Match".
        if (frames == 0 || audioModel.score(features, frames) >= match)
            marks[kept++] = marks[k];
        else
            refused.marks[refused.count++] = marks[k];
    }
    return kept;
}

float TriggerEffect::Refusals::highestIn(int32 begin, int32 end) const {
    float highest = 0.0f;
    for (int32 k = 0; k < count; ++k)
        if (marks[k].frame >= begin && marks[k].frame < end) highest = std::max(highest, marks[k].amplitude);
    return highest;
}
