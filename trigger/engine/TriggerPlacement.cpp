// Look-ahead and retrigger around the block processing: the latency reported to the host, the delay
// lines sized where allocating is allowed, and MIDI and clicks delayed by the latency so that they
// stay in time with the delayed audio.
#include <algorithm>
#include <cmath>
#include <new>

#include "platform/ThreadId.h"
#include "trigger/engine/DelayRun.h"
#include "trigger/engine/TriggerEffect.h"

namespace {
constexpr float kLongestLookaheadMs = 10.0f;
constexpr float kDryFadeMs = 5.0f;
// Memory for the look-ahead at rates up to this is taken up front.
constexpr float kPlannedRate = 192000.0f;
// A latency is announced at once up to kAnnounceBurst times in a row, and then once in kAnnounceGap:
// more than a hand or automation at the rate of blocks needs, and a flood of changes costs the host
// nothing.
constexpr auto kAnnounceGap = std::chrono::milliseconds(5);
constexpr double kAnnounceBurst = 8.0;
}  // namespace

int32 TriggerEffect::latencyFor() {
    const double ms = getParameterReal(kLookahead);
    const auto samples = static_cast<int32>(std::lround(static_cast<double>(usableSampleRate()) * ms / 1000.0));
    return std::min(samples, placementCapacity.load());
}

// A thread that finds another putting a latency in force leaves its change to that one, which looks
// at the values again after it is done; so the audio thread never waits here, and after any calls the
// latency in force is the one the values give, and initialDelay is it.
void TriggerEffect::updateLatency() {
    while (!latencyBusy.exchange(true)) {
        const int32 samples = latencyFor();
        if (samples != latencySamples.load()) {
            latencySamples.store(samples);
            if (host()) host()->latencyInForce(samples);
            latencyUntold.store(true);
        }
        latencyBusy.store(false);
        if (latencyFor() == latencySamples.load()) break;
    }
    announceLatency();
}

// A change that finds no announcement left is told by the next call from off the audio thread that
// finds it untold (a parameter change, suspend, resume, the rate, the editor's idle); initialDelay
// holds it meanwhile.
void TriggerEffect::announceLatency() {
    while (latencyUntold.load() && !onAudioThread() && !announceBusy.exchange(true)) {
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double> since = now - lastAnnounced;
        announcementsLeft = std::min(kAnnounceBurst, announcementsLeft + since / kAnnounceGap);
        lastAnnounced = now;
        const bool told = announcementsLeft >= 1.0 && latencyUntold.exchange(false);
        if (told) {
            if (host()) host()->latencyChanged();
            announcementsLeft -= 1.0;
        }
        announceBusy.store(false);
        if (!told) break;
    }
}

bool TriggerEffect::onAudioThread() {
    const core::HostLink::Caller caller = host() ? host()->caller() : core::HostLink::Caller::unknown;
    if (caller != core::HostLink::Caller::unknown) return caller == core::HostLink::Caller::audio;
    return audioThread.load() == platform::currentThreadId();
}

void TriggerEffect::allocatePlacement() {
    const float rate = std::max(usableSampleRate(), kPlannedRate);
    const auto longest = static_cast<int32>(std::ceil(rate * kLongestLookaheadMs / 1000.0f));
    std::uint64_t size = 1;
    while (size < static_cast<std::uint64_t>(longest) + 1) size <<= 1;
    if (size - 1 != delayMask || !delayLines[0]) {
        std::unique_ptr<float[]> fresh[3];
        for (auto& line : fresh) line.reset(new (std::nothrow) float[size]);
        if (fresh[0] && fresh[1] && fresh[2]) {
            for (int k = 0; k < 3; ++k) delayLines[k] = std::move(fresh[k]);
            delayMask = size - 1;
        }
    }
    const bool finder = hitFinder.allocate(longest, rate);
    // What is left of the memory when some of it could not be had.
    const auto lines = delayLines[0] ? static_cast<int32>(std::min<std::uint64_t>(delayMask, longest)) : 0;
    placementCapacity.store(finder ? std::min(lines, hitFinder.maxLatency()) : 0);
    takenRate = 0.0f;
    takeRate();
    prepareFingerprint();
    resetPlacement();
}

void TriggerEffect::takeRate() {
    const float rate = usableSampleRate();
    if (rate == takenRate) return;
    takenRate = rate;
    hitFinder.setRate(rate);
    dryFadeLength = std::max(1, static_cast<int32>(rate * kDryFadeMs / 1000.0f));
    dryFadeLeft = std::min(dryFadeLeft, dryFadeLength);
    noteRiseSamples = std::max(1, static_cast<int32>(rate * 0.005f));
}

void TriggerEffect::resetPlacement() {
    hitFinder.reset();
    fingerprintRunning = false;
    for (auto& line : delayLines)
        if (line) std::fill_n(line.get(), delayMask + 1, 0.0f);
    processedFrames = 0;
    dryLatency = dryNext = -1;
    dryFadeLeft = dryHold = 0;
    delayedHead = delayedCount = 0;
    auditionNewest = 0;
    auditionChanges[0] = {0, 0.0f};
}

// A fade from the delay that plays now to `latency`, waiting while that reaches back past what the
// lines hold since they were cleared, at time 0.
void TriggerEffect::startDryFade(int32 latency, std::uint64_t at) {
    dryFadeFrom = dryLatency;
    dryLatency = latency;
    dryFadeLeft = dryFadeLength;
    const std::int64_t readable = static_cast<std::int64_t>(at) - latency;
    dryHold = readable < 0 ? static_cast<int32>(-readable) : 0;
}

void TriggerEffect::delayDry(const float* in1, const float* in2, std::uint64_t start, int32 n, int32 latency) {
    if (dryLatency < 0) {
        dryLatency = latency;
    } else if (dryFadeLeft > 0) {
        // A fade under way goes on to its end; the latest latency asked for meanwhile follows it.
        dryNext = latency == dryLatency ? -1 : latency;
    } else if (latency != dryLatency) {
        startDryFade(latency, start);
    }
    const std::uint64_t mask = delayMask;
    const float length = static_cast<float>(dryFadeLength);
    const float* from[2] = {in1, in2};
    float* to[2] = {dryLeft.data(), dryRight.data()};
    for (int32 first = 0; first < n;) {
        // A stretch with one fade or none, so that the next may start where one ends.
        const int32 end = dryFadeLeft > 0 ? std::min(n, first + dryHold + dryFadeLeft) : n;
        for (int c = 0; c < (in2 ? 2 : 1); ++c) {
            float* line = delayLines[1 + c].get();
            if (dryFadeLeft == 0) {
                delayByRuns(line, mask, start + static_cast<std::uint64_t>(first), from[c] + first, to[c] + first, end - first,
                            dryLatency);
                continue;
            }
            for (int32 i = first; i < end; ++i) {
                const std::uint64_t t = start + static_cast<std::uint64_t>(i);
                line[t & mask] = from[c][i];
                float y = line[(t - static_cast<std::uint64_t>(dryLatency)) & mask];
                const int32 left = dryFadeLeft - std::max(i - first - dryHold, 0);
                if (left > 0) {
                    const float old = line[(t - static_cast<std::uint64_t>(dryFadeFrom)) & mask];
                    y += static_cast<float>(left) / length * (old - y);
                }
                to[c][i] = y;
            }
        }
        const int32 faded = std::max(end - first - dryHold, 0);
        dryHold = std::max(dryHold - (end - first), 0);
        dryFadeLeft = std::max(dryFadeLeft - faded, 0);
        first = end;
        if (dryFadeLeft == 0 && dryNext >= 0) {
            if (dryNext != dryLatency) startDryFade(dryNext, start + static_cast<std::uint64_t>(first));
            dryNext = -1;
        }
    }
}

void TriggerEffect::delayEvents(int32 n, int32 latency) {
    const std::int64_t start = processedFrames;
    std::int64_t latest = delayedCount > 0
                              ? delayedEvents[(delayedHead + delayedCount - 1) % kMaxTriggerEvents].due
                              : start;
    for (int32 k = detection.nextEvent; k < eventCount && events[k].frame >= 0; ++k) {
        // In order of their times, also when the latency shrank meanwhile.
        latest = std::max(latest, start + events[k].frame + latency);
        if (delayedCount < kMaxTriggerEvents) {
            delayedEvents[(delayedHead + delayedCount++) % kMaxTriggerEvents] = {events[k], latest};
            continue;
        }
        // A full queue drops bends; a note or a release takes the place of the newest note or bend,
        // so that the trigger ends as the messages left it and a note that was let go does not stay
        // held. After a release, the queue already ends released.
        DelayedEvent& newest = delayedEvents[(delayedHead + delayedCount - 1) % kMaxTriggerEvents];
        if (events[k].kind != kEventBend && newest.event.kind != kEventRelease) newest = {events[k], latest};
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
    detection.nextEvent = 0;
}

// Runs once per block, so a change is dated to the block's start and its delay is rounded up to
// whole blocks: with a latency of 221 and blocks of 256, it is heard one block later.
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
