// Look-ahead and retrigger around the block processing: the latency reported to the host, the delay
// lines sized where allocating is allowed, and MIDI and clicks delayed by the latency so that they
// stay in time with the delayed audio.
#include <algorithm>
#include <cmath>
#include <new>

#include "trigger/engine/TriggerEffect.h"

namespace {
constexpr float kLongestLookaheadMs = 10.0f;
constexpr float kDryFadeMs = 5.0f;
}

void TriggerEffect::updateLatency(bool tellHost) {
    const double ms = getParameterReal(kLookahead);
    const auto samples = static_cast<int32>(std::lround(static_cast<double>(usableSampleRate()) * ms / 1000.0));
    latencySamples.store(samples, std::memory_order_relaxed);
    if (samples == reportedLatency.load()) return;
    reportedLatency.store(samples);
    if (tellHost && host()) host()->latencyChanged();
}

void TriggerEffect::allocatePlacement() {
    const auto longest = static_cast<int32>(std::ceil(usableSampleRate() * kLongestLookaheadMs / 1000.0f));
    if (!hitFinder.allocate(longest, usableSampleRate())) return;
    dryFadeLength = std::max(1, static_cast<int32>(usableSampleRate() * kDryFadeMs / 1000.0f));
    std::uint64_t size = 1;
    while (size < static_cast<std::uint64_t>(longest) + 1) size <<= 1;
    if (size - 1 != delayMask || !delayLines[0]) {
        std::unique_ptr<float[]> fresh[3];
        for (auto& line : fresh) {
            line.reset(new (std::nothrow) float[size]);
            if (!line) return;
        }
        for (int k = 0; k < 3; ++k) delayLines[k] = std::move(fresh[k]);
        delayMask = size - 1;
    }
    resetPlacement();
}

void TriggerEffect::resetPlacement() {
    hitFinder.reset();
    for (auto& line : delayLines)
        if (line) std::fill_n(line.get(), delayMask + 1, 0.0f);
    processedFrames = 0;
    dryLatency = -1;
    dryFadeLeft = 0;
    delayedHead = delayedCount = 0;
    auditionNewest = 0;
    auditionChanges[0] = {0, 0.0f};
}

void TriggerEffect::delayDry(const float* in1, const float* in2, std::uint64_t start, int32 n, int32 latency) {
    if (dryLatency < 0) {
        dryLatency = latency;
    } else if (latency != dryLatency) {
        // From the delay the sound was read at last (a change during a fade starts from its target).
        dryFadeFrom = dryLatency;
        dryFadeLeft = dryFadeLength;
        dryLatency = latency;
    }
    const std::uint64_t mask = delayMask;
    const float* from[2] = {in1, in2};
    float* to[2] = {dryLeft.data(), dryRight.data()};
    for (int c = 0; c < (in2 ? 2 : 1); ++c) {
        float* line = delayLines[1 + c].get();
        for (int32 i = 0; i < n; ++i) {
            const std::uint64_t t = start + static_cast<std::uint64_t>(i);
            line[t & mask] = from[c][i];
            float y = line[(t - static_cast<std::uint64_t>(latency)) & mask];
            if (i < dryFadeLeft) {
                const float old = line[(t - static_cast<std::uint64_t>(dryFadeFrom)) & mask];
                y += static_cast<float>(dryFadeLeft - i) / static_cast<float>(dryFadeLength) * (old - y);
            }
            to[c][i] = y;
        }
    }
    dryFadeLeft = std::max(dryFadeLeft - n, 0);
}

void TriggerEffect::delayEvents(int32 n, int32 latency) {
    const std::int64_t start = processedFrames;
    std::int64_t latest = delayedCount > 0
                              ? delayedEvents[(delayedHead + delayedCount - 1) % kMaxTriggerEvents].due
                              : start;
    for (int32 k = nextEvent; k < eventCount && events[k].frame >= 0; ++k) {
        if (delayedCount == kMaxTriggerEvents) break;
        // In order of their times, also when the latency shrank meanwhile.
        latest = std::max(latest, start + events[k].frame + latency);
        delayedEvents[(delayedHead + delayedCount++) % kMaxTriggerEvents] = {events[k], latest};
    }
    int32 m = 0;
    while (delayedCount > 0 && m < kMaxTriggerEvents - 1) {
        const DelayedEvent& d = delayedEvents[delayedHead];
        if (d.due >= start + n) break;
        events[m] = d.event;
        events[m++].frame = static_cast<int32>(std::max<std::int64_t>(d.due - start, 0));
        delayedHead = (delayedHead + 1) % kMaxTriggerEvents;
        --delayedCount;
    }
    events[m].frame = -1;
    eventCount = m;
    nextEvent = 0;
}

float TriggerEffect::delayedAudition(int32 latency) {
    const float now = auditionLevel.load(std::memory_order_relaxed);
    constexpr int32 kChanges = static_cast<int32>(sizeof auditionChanges / sizeof auditionChanges[0]);
    if (now != auditionChanges[auditionNewest].value) {
        auditionNewest = (auditionNewest + 1) % kChanges;
        auditionChanges[auditionNewest] = {processedFrames, now};
    }
    // The newest change at least `latency` samples old.
    for (int32 k = 0, at = auditionNewest; k < kChanges; ++k, at = (at + kChanges - 1) % kChanges)
        if (auditionChanges[at].at + latency <= processedFrames) return auditionChanges[at].value;
    return 0.0f;
}
