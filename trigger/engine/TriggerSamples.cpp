// The sample set of TriggerEffect: loading, removing and restoring samples, the velocity splits and
// the slot parts of the parameter side effects.
//
// The hand-off to the audio thread: files are decoded and overviews built into a slot of our own
// before the voice guard is entered; inside it only pointers and playback values change hands; the
// arrays they replace are released after leaving, when the audio thread can no longer read them.
#include <cmath>
#include <cstring>

#include "trigger/engine/TriggerEffect.h"
#include "trigger/engine/ValueIndex.h"

namespace {

float gainOf(float level) { return std::pow(10.0f, (30.0f * level - 15.0f) / 20.0f); }
float rateRatioOf(float pitch) { return std::pow(2.0f, 2.0f * pitch - 1.0f); }

// "Sample Pitch" that plays a file of this rate at its own speed, within an octave either way.
float pitchForRate(double fileRate, double hostRate) {
    double octaves = std::log2(fileRate / hostRate);
    if (std::isnan(octaves) || octaves > 1.0) octaves = 1.0;
    if (octaves < -1.0) octaves = -1.0;
    return static_cast<float>((octaves + 1.0) * 0.5);
}

const SampleSettings kDefaultSettings = {0.5f, 0.5f, 0.5f};

// Settings come from hosts and project files as any float; the voices turn them into a gain, a rate
// and a pan matrix, where a value outside 0..1 (or NaN) would make the rate step past the arrays.
float playbackValue(float v) {
    if (std::isnan(v)) return 0.5f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

SampleSettings loadSettings(const SampleSettings& stored) {
    return {loadShared(stored.level), loadShared(stored.pitch), loadShared(stored.panorama)};
}
void storeSettings(SampleSettings& stored, const SampleSettings& settings) {
    storeShared(stored.level, settings.level);
    storeShared(stored.pitch, settings.pitch);
    storeShared(stored.panorama, settings.panorama);
}

}  // namespace

int32 TriggerEffect::selectedSlot() { return truncToIndex(getParameterReal(kSampleSelect), 0, kSlotCount - 1); }

void TriggerEffect::enterVoiceGuard() {
    voiceGuard.enter();
    applyPendingSideEffects();
}

void TriggerEffect::leaveVoiceGuard() {
    for (;;) {
        applyPendingSideEffects();
        voiceGuard.leave();
        // While suspended, a change another thread deferred while we held the guard is applied now:
        // no block is coming to apply it. While processing, the audio thread's next block does.
        if (resumed.load() || pendingSideEffects.load() == 0 || !voiceGuard.tryEnter()) return;
    }
}

TriggerEffect::SampleSetChange::SampleSetChange(TriggerEffect& effect) : effect(effect) {
    effect.setLock.lock();
    effect.enterVoiceGuard();
}

TriggerEffect::SampleSetChange::~SampleSetChange() {
    effect.leaveVoiceGuard();
    effect.showPendingSelection();
    effect.setLock.unlock();
    // A selection that another thread asked to show after we looked.
    effect.showSelectedSlot(false);
}

void TriggerEffect::showSelectedSlot(bool changed) {
    if (changed) displayPending.store(true);
    while (displayPending.load() && setLock.tryLock()) {
        showPendingSelection();
        setLock.unlock();
    }
}

void TriggerEffect::showPendingSelection() {
    if (!displayPending.exchange(false)) return;
    const int32 s = stagedDisplay.load();
    displayedOverview[0].store(slots[s].peakOverview[0]);
    displayedOverview[1].store(slots[s].peakOverview[1]);
}

void TriggerEffect::setSlotPath(int32 index, const char* path) {
    std::strncpy(slotPaths[index], path ? path : "", sizeof slotPaths[index] - 1);
    slotPaths[index][sizeof slotPaths[index] - 1] = 0;
}

void TriggerEffect::stageSlotPlayback(int32 index, const SampleSettings& settings) {
    stagedPlayback[index].gain.store(gainOf(playbackValue(settings.level)), std::memory_order_relaxed);
    stagedPlayback[index].rateRatio.store(rateRatioOf(playbackValue(settings.pitch)), std::memory_order_relaxed);
    stagedPlayback[index].panPosition.store(playbackValue(settings.panorama), std::memory_order_relaxed);
    stagedSlots.fetch_or(1u << index);
}

void TriggerEffect::applyStagedPlayback() {
    std::uint32_t staged = stagedSlots.exchange(0);
    for (int32 index = 0; staged; ++index, staged >>= 1) {
        if (!(staged & 1u)) continue;
        SampleSlot& slot = slots[index];
        slot.gain = stagedPlayback[index].gain.load(std::memory_order_relaxed);
        slot.rateRatio = stagedPlayback[index].rateRatio.load(std::memory_order_relaxed);
        slot.setPan(stagedPlayback[index].panPosition.load(std::memory_order_relaxed));
    }
}

bool TriggerEffect::prepareSlotSideEffect(int32 index) {
    switch (index) {
        case kSampleSelect: {
            const int32 s = selectedSlot();
            if (s == appliedSelection.load()) return false;
            const SampleSettings settings = loadSettings(programs[curProgram].sampleSettings[s]);
            setParameter(kSampleLevel, settings.level);
            setParameter(kSamplePitch, settings.pitch);
            setParameter(kSamplePanorama, settings.panorama);
            stagedDisplay.store(s);
            showSelectedSlot(true);
            refreshEditor();
            appliedSelection.store(s);
            return false;
        }
        case kSamplePitch:
        case kSampleLevel:
        case kSamplePanorama: {
            const int32 s = selectedSlot();
            SampleSettings& settings = programs[curProgram].sampleSettings[s];
            // As the program holds it, so that the settings saved with the project are what was set.
            const float value = loadShared(programs[curProgram].values[index]);
            if (index == kSamplePitch)
                storeShared(settings.pitch, value);
            else if (index == kSampleLevel)
                storeShared(settings.level, value);
            else
                storeShared(settings.panorama, value);
            if (index == kSampleLevel) displayedGain.store(gainOf(playbackValue(value)), std::memory_order_relaxed);
            stageSlotPlayback(s, loadSettings(settings));
            return true;
        }
        default: return true;
    }
}

bool TriggerEffect::loadSample(const char* path, int32 index) {
    if (!path) return false;
    // Longer paths could not be stored with the project, so they are refused before anything changes.
    const std::size_t length = std::strlen(path);
    if (length == 0 || length >= sizeof slotPaths[0]) return false;
    const int32 selected = selectedSlot();
    if (index == -1) index = selected;
    if (index < 0 || index >= kSlotCount || index > sampleCount.load()) return false;

    appliedSelection = -1;
    SampleSlot fresh;
    const double rate = fresh.loadFile(path);

    SampleSlot replaced;  // released when this returns, after the guard was left
    const OverviewReadersGone readersGone{*this};
    const SampleSetChange change{*this};
    // Another thread may have shrunk the set while the file was read.
    const int32 count = sampleCount.load();
    if (index > count) return false;
    resetVoices();
    replaced.takeSampleFrom(slots[index]);
    displayedOverview[0].store(nullptr);
    displayedOverview[1].store(nullptr);
    if (rate == 0.0) {
        // A slot inside the set stays there empty, playing silence; it keeps the path it was given
        // so that the set keeps its order when saved and reloaded.
        if (index < count)
            setSlotPath(index, path);
        else
            slotPaths[index][0] = 0;
        return false;
    }
    slots[index].takeSampleFrom(fresh);
    const float pitch = pitchForRate(rate, getSampleRate());
    const SampleSettings settings = {0.5f, pitch, 0.5f};
    storeSettings(programs[curProgram].sampleSettings[index], settings);
    // Every slot plays with its own settings, selected or not.
    stageSlotPlayback(index, settings);
    applyStagedPlayback();
    if (index == selected) {
        setParameter(kSamplePitch, pitch);
        setParameter(kSampleLevel, 0.5f);
        setParameter(kSamplePanorama, 0.5f);
    }
    setSlotPath(index, path);
    displayedOverview[0].store(slots[index].peakOverview[0]);
    displayedOverview[1].store(slots[index].peakOverview[1]);
    if (index == count) {
        const int32 n = count + 1;
        float* splits = programs[curProgram].velocitySplits;
        for (int32 i = 0; i <= n - 3; ++i)
            storeShared(splits[i], 1.0f - (1.0f - splits[i]) * static_cast<float>(n - 1) / static_cast<float>(n));
        if (n >= 2) storeShared(splits[n - 2], 1.0f / static_cast<float>(n));
        sampleCount = n;
    }
    refreshEditor();
    return true;
}

void TriggerEffect::removeSelectedSample() {
    SampleSlot removed;  // released when this returns, after the guard was left
    const OverviewReadersGone readersGone{*this};
    {
        const SampleSetChange change{*this};
        resetVoices();
        const int32 i = selectedSlot();
        const int32 count = sampleCount.load();
        if (i >= count) return;
        removed.takeSampleFrom(slots[i]);
        displayedOverview[0].store(nullptr);
        displayedOverview[1].store(nullptr);
        ProgramRecord& program = programs[curProgram];
        for (int32 j = i; j < count - 1; ++j) {
            slots[j].takeRecordFrom(slots[j + 1]);
            storeSettings(program.sampleSettings[j], loadSettings(program.sampleSettings[j + 1]));
            std::memcpy(slotPaths[j], slotPaths[j + 1], sizeof slotPaths[j]);
        }
        slots[count - 1].detach();
        storeSettings(program.sampleSettings[count - 1], kDefaultSettings);
        slotPaths[count - 1][0] = 0;
        stageSlotPlayback(count - 1, kDefaultSettings);
        applyStagedPlayback();
        sampleCount = count - 1;
    }

    appliedSelection = -1;
    setParameter(kSampleSelect, paramValues[kSampleSelect]);
    // What resume does for the voices and the editor; resume itself is for the host, between
    // processing, while this may run during it. The reset is left to the audio thread, so that a
    // removal mutes one block at most.
    passToVoices(kResetVoicesBit);
    appliedSelection = -1;
    refreshEditor();
}

void TriggerEffect::restoreSamples() {
    int32 count = 0;
    while (count < kSlotCount && slotPaths[count][0]) ++count;
    // A file that has gone leaves its slot empty in its place; its path stays for the next save.
    SampleSlot fresh[kSlotCount];
    for (int32 k = 0; k < count; ++k) fresh[k].loadFile(slotPaths[k]);

    SampleSlot replaced[kSlotCount];  // released when this returns, after the guard was left
    const OverviewReadersGone readersGone{*this};
    const SampleSetChange change{*this};
    resetVoices();
    displayedOverview[0].store(nullptr);
    displayedOverview[1].store(nullptr);
    const ProgramRecord& program = programs[curProgram];
    for (int32 k = 0; k < kSlotCount; ++k) {
        replaced[k].takeSampleFrom(slots[k]);
        if (k < count) slots[k].takeSampleFrom(fresh[k]);
        stageSlotPlayback(k, loadSettings(program.sampleSettings[k]));
    }
    applyStagedPlayback();
    sampleCount = count;

    // The selection shown as it was saved: the program's "Sample Pitch", "Sample Level" and "Sample
    // Panorama" stay as stored, and every slot plays its own stored settings.
    const int32 s = selectedSlot();
    displayedGain.store(gainOf(playbackValue(loadShared(program.sampleSettings[s].level))), std::memory_order_relaxed);
    stagedDisplay.store(s);
    displayPending.store(true);  // shown by the change, which holds setLock, before it lets go
    appliedSelection = s;
}

void TriggerEffect::setVelocitySplit(int32 index, float value) {
    // The voices read a copy that the audio thread takes at the start of each block.
    if (index < 0 || index >= kSplitCount) return;
    storeShared(programs[curProgram].velocitySplits[index], value);
}

float TriggerEffect::getVelocitySplit(int32 index) {
    // The editor reads them on its thread while a chunk on the host's thread may be writing them.
    return index < 0 || index >= kSplitCount ? 0.0f : loadShared(programs[curProgram].velocitySplits[index]);
}
