// Learning the fingerprint from what plays: the audio thread describes each hit the finder marks
// once the fingerprint has taken in its whole window, and hands the description to the editor's
// thread through learnedStrokes; the learning itself happens there.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "trigger/engine/TriggerEffect.h"

namespace {
// A day of processing: far longer than anyone learns for, short enough to count off in floats.
constexpr float kLongestLearning = 86400.0f;
// An audio instance that has said nothing for this long is taken for one that no longer processes
// (hosts hand what it says on to the editor several times a second).
constexpr std::int64_t kProcessingHeardMs = 1000;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void TriggerEffect::startLearning(float seconds) {
    if (!(seconds > 0.0f)) {
        stopLearning();
        return;
    }
    seconds = std::min(seconds, kLongestLearning);
    learnRequestSeconds.store(seconds, std::memory_order_relaxed);
    learnRequestNumber.fetch_add(1, std::memory_order_relaxed);
    learnSecondsLeft.store(seconds, std::memory_order_release);
}

void TriggerEffect::stopLearning() {
    learnRequestSeconds.store(0.0f, std::memory_order_relaxed);
    learnRequestNumber.fetch_add(1, std::memory_order_relaxed);
    learnSecondsLeft.store(0.0f, std::memory_order_release);
}

TriggerEffect::LearningRequest TriggerEffect::learningRequest() const {
    return {learnRequestNumber.load(std::memory_order_relaxed), learnRequestSeconds.load(std::memory_order_relaxed)};
}

bool TriggerEffect::takeLearningRequest(const LearningRequest& request) {
    if (request.number == learnRequestNumber.load(std::memory_order_relaxed)) return false;
    const float seconds = request.seconds > 0.0f ? std::min(request.seconds, kLongestLearning) : 0.0f;
    learnRequestNumber.store(request.number, std::memory_order_relaxed);
    learnRequestSeconds.store(seconds, std::memory_order_relaxed);
    learnSecondsLeft.store(seconds, std::memory_order_release);
    return true;
}

void TriggerEffect::showProcessing() { processedElsewhereAt.store(std::max<std::int64_t>(1, steadyMs()), std::memory_order_relaxed); }

bool TriggerEffect::processedElsewhereLately() const {
    const std::int64_t at = processedElsewhereAt.load(std::memory_order_relaxed);
    return at != 0 && steadyMs() - at < kProcessingHeardMs;
}

void TriggerEffect::showLearning(float secondsLeft) {
    const float seconds = secondsLeft > 0.0f ? std::min(secondsLeft, kLongestLearning) : 0.0f;
    learnSecondsLeft.store(seconds, std::memory_order_release);
}

void TriggerEffect::learnStrokes(int32 n, std::int64_t start, int32 latency, const HitFinder::Mark* marks,
                                 int32 count) {
    float left = learnSecondsLeft.load(std::memory_order_acquire);
    if (!(left > 0.0f)) {
        learnRunning = false;
        return;
    }
    if (!learnRunning) {
        // A learning begins: nothing waits from one before.
        learnRunning = true;
        learnWaitingCount = 0;
    }
    const std::int64_t window = fingerprint.windowSamples();
    float features[StrokeFingerprint::kFeatures];
    float strength = 0.0f;
    // Each onset whose window is in now is described, the others wait, in order.
    auto take = [&](std::int64_t onset) {
        if (onset + window > fingerprint.pushed()) return false;
        if (fingerprint.describe(onset, features, &strength) == StrokeFingerprint::kFrames)
            learnedStrokes.push(features, strength);
        return true;
    };
    int32 waiting = 0;
    for (int32 k = 0; k < learnWaitingCount; ++k)
        if (!take(learnWaiting[k])) learnWaiting[waiting++] = learnWaiting[k];
    for (int32 k = 0; k < count; ++k) {
        const std::int64_t onset = start + marks[k].frame - latency - fingerprintOrigin;
        // More waiting onsets than room is more hits than a window holds: the newest go.
        if (!take(onset) && waiting < kLearnWaiting) learnWaiting[waiting++] = onset;
    }
    learnWaitingCount = waiting;

    // The piece's time counts off, unless another thread set the learning meanwhile: its word stands.
    // Released, so that the thread that reads the learning over also finds its strokes.
    const float after = std::max(0.0f, left - static_cast<float>(n) / usableSampleRate());
    learnSecondsLeft.compare_exchange_strong(left, after, std::memory_order_release, std::memory_order_relaxed);
    if (after == 0.0f) learnRunning = false;
}
