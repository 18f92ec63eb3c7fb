#include "trigger/samples/SampleSet.h"

#include "trigger/samples/SamplePitch.h"
#include "trigger/samples/VelocitySplits.h"

#include <cmath>

namespace {

float rateRatioOf(float pitch) { return std::pow(2.0f, 2.0f * pitch - 1.0f); }

const SampleSettings kDefaultSettings = {0.5f, 0.5f, 0.5f};

// Settings come from hosts and project files as any float; the voices turn them into a gain, a rate
// and a pan matrix, where a value outside 0..1 (or NaN) would make the rate step past the arrays.
float playbackValue(float v) {
    if (std::isnan(v)) return 0.5f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The program's floats are read and written whole: a parameter change on another thread (MIDI
// controllers and automation on the audio thread among them) may reach the same field.
float loadField(const float& field) {
    return std::atomic_ref<float>(const_cast<float&>(field)).load(std::memory_order_relaxed);
}
void storeField(float& field, float value) { std::atomic_ref<float>(field).store(value, std::memory_order_relaxed); }

}  // namespace

float SampleSet::gainOf(float level) { return std::pow(10.0f, (30.0f * playbackValue(level) - 15.0f) / 20.0f); }

SampleSet::SampleSet(AudioSide& audio, SampleSettings* settings, float* splits)
    : audio(audio), settings(settings), splits(splits) {}

SampleSettings SampleSet::settingsOf(int32 index) const {
    const SampleSettings& stored = settings[index < 0 || index >= kSlotCount ? 0 : index];
    return {loadField(stored.level), loadField(stored.pitch), loadField(stored.panorama)};
}

void SampleSet::storeSettings(int32 index, const SampleSettings& value) {
    storeField(settings[index].level, value.level);
    storeField(settings[index].pitch, value.pitch);
    storeField(settings[index].panorama, value.panorama);
}

SampleSet::Change::Change(SampleSet& set) : set(set) {
    set.setLock.lock();
    set.audio.enterAudio();
}

SampleSet::Change::~Change() {
    set.audio.leaveAudio();
    set.showPending();
    set.setLock.unlock();
    // A slot that another thread asked to show after we looked.
    set.flushShow();
}

void SampleSet::setPath(int32 index, const char* text) {
    std::strncpy(paths[index], text ? text : "", kPathBytes - 1);
    paths[index][kPathBytes - 1] = 0;
}

void SampleSet::stagePlayback(int32 index, const SampleSettings& value) {
    stagedPlayback[index].gain.store(gainOf(value.level), std::memory_order_relaxed);
    stagedPlayback[index].rateRatio.store(rateRatioOf(playbackValue(value.pitch)), std::memory_order_relaxed);
    stagedPlayback[index].panPosition.store(playbackValue(value.panorama), std::memory_order_relaxed);
    stagedSlots.fetch_or(1u << index);
}

void SampleSet::applyStagedPlayback() {
    std::uint32_t staged = stagedSlots.exchange(0);
    for (int32 index = 0; staged; ++index, staged >>= 1) {
        if (!(staged & 1u)) continue;
        SampleSlot& slot = slots[index];
        slot.gain = stagedPlayback[index].gain.load(std::memory_order_relaxed);
        slot.rateRatio = stagedPlayback[index].rateRatio.load(std::memory_order_relaxed);
        slot.setPan(stagedPlayback[index].panPosition.load(std::memory_order_relaxed));
    }
}

void SampleSet::changeSetting(int32 index, Setting which, float value) {
    if (index < 0 || index >= kSlotCount) return;
    SampleSettings& stored = settings[index];
    switch (which) {
        case Setting::level:
            storeField(stored.level, value);
            setDisplayedGain(gainOf(value));
            break;
        case Setting::pitch: storeField(stored.pitch, value); break;
        case Setting::panorama: storeField(stored.panorama, value); break;
    }
    stagePlayback(index, settingsOf(index));
}

void SampleSet::showOverviewsOf(int32 index) {
    displayedOverview[0].store(slots[index].peakOverview[0]);
    displayedOverview[1].store(slots[index].peakOverview[1]);
}

void SampleSet::hideOverviews() {
    displayedOverview[0].store(nullptr);
    displayedOverview[1].store(nullptr);
}

void SampleSet::show(int32 index) {
    shownSlot.store(index < 0 || index >= kSlotCount ? 0 : index);
    showPendingFlag.store(true);
    flushShow();
}

void SampleSet::flushShow() {
    while (showPendingFlag.load()) {
        const SpinLockTryScope change(setLock);
        if (!change.held()) break;
        showPending();
    }
}

void SampleSet::showPending() {
    if (showPendingFlag.exchange(false)) showOverviewsOf(shownSlot.load());
}

int SampleSet::copyDisplayedOverviews(float* left, float* right) const {
    const SpinLockScope copying(displayLock);
    const float* shown[2] = {getDisplayedOverview(0), getDisplayedOverview(1)};
    const int channels = !shown[0] ? 0 : shown[1] ? 2 : 1;
    if (channels > 0) std::memcpy(left, shown[0], sizeof(float) * kOverviewFloats);
    if (channels > 1) std::memcpy(right, shown[1], sizeof(float) * kOverviewFloats);
    return channels;
}

bool SampleSet::load(const char* path, int32 index, double hostRate, float& pitch) {
    if (!path || index < 0 || index >= kSlotCount) return false;
    // Longer paths could not be stored with the project, so they are refused before anything changes.
    const std::size_t length = std::strlen(path);
    if (length == 0 || length >= kPathBytes) return false;
    if (index > count()) return false;
    SampleSlot fresh;
    const double rate = fresh.loadFile(path);

    SampleSlot replaced;  // released when this returns, after the audio thread was let in again
    const OverviewReadersGone readersGone{*this};
    const Change change{*this};
    // Another thread may have shrunk the set while the file was read.
    const int32 loaded = sampleCount.load();
    if (index > loaded) return false;
    audio.stopVoices();
    replaced.takeSampleFrom(slots[index]);
    hideOverviews();
    if (rate == 0.0) {
        // A slot inside the set stays there empty, playing silence; it keeps the path it was given
        // so that the set keeps its order when saved and reloaded.
        if (index < loaded)
            setPath(index, path);
        else
            paths[index][0] = 0;
        return false;
    }
    slots[index].takeSampleFrom(fresh);
    pitch = pitchForRate(rate, hostRate);
    // A sample that replaces another starts at 0 dB and centre pan; every slot plays with its own
    // settings, selected or not.
    const SampleSettings started = {0.5f, pitch, 0.5f};
    storeSettings(index, started);
    stagePlayback(index, started);
    applyStagedPlayback();
    setPath(index, path);
    showOverviewsOf(index);
    if (index == loaded) {
        const int32 n = loaded + 1;
        for (int32 i = 0; i <= n - 2; ++i) storeField(splits[i], splitAfterAdding(loadField(splits[i]), i, n));
        sampleCount = n;
    }
    return true;
}

bool SampleSet::remove(int32 index) {
    SampleSlot removed;  // released when this returns, after the audio thread was let in again
    const OverviewReadersGone readersGone{*this};
    const Change change{*this};
    audio.stopVoices();
    const int32 loaded = sampleCount.load();
    if (index < 0 || index >= loaded) return false;
    removed.takeSampleFrom(slots[index]);
    hideOverviews();
    for (int32 j = index; j < loaded - 1; ++j) {
        slots[j].takeRecordFrom(slots[j + 1]);
        storeSettings(j, settingsOf(j + 1));
        std::memcpy(paths[j], paths[j + 1], kPathBytes);
    }
    // The moves left the last slot without arrays or frames.
    storeSettings(loaded - 1, kDefaultSettings);
    paths[loaded - 1][0] = 0;
    stagePlayback(loaded - 1, kDefaultSettings);
    applyStagedPlayback();
    sampleCount = loaded - 1;
    return true;
}

void SampleSet::setPaths(const char (&newPaths)[kSlotCount][kPathBytes]) {
    const SpinLockScope change(setLock);
    std::memcpy(paths, newPaths, sizeof paths);
}

void SampleSet::restore() {
    char wanted[kSlotCount][kPathBytes];
    {
        const SpinLockScope reading(setLock);
        std::memcpy(wanted, paths, sizeof wanted);
    }
    int32 loaded = 0;
    while (loaded < kSlotCount && wanted[loaded][0]) ++loaded;
    SampleSlot fresh[kSlotCount];
    for (int32 k = 0; k < loaded; ++k) fresh[k].loadFile(wanted[k]);

    SampleSlot replaced[kSlotCount];  // released when this returns, after the audio thread was let in again
    const OverviewReadersGone readersGone{*this};
    const Change change{*this};
    audio.stopVoices();
    hideOverviews();
    for (int32 k = 0; k < kSlotCount; ++k) {
        replaced[k].takeSampleFrom(slots[k]);
        if (k < loaded) slots[k].takeSampleFrom(fresh[k]);
        stagePlayback(k, settingsOf(k));
    }
    applyStagedPlayback();
    sampleCount = loaded;
}
