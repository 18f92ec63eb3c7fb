#include "trigger/engine/TriggerEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Text.h"
#include "trigger/engine/ValueIndex.h"

namespace {

bool isValidParam(int32 index) { return index >= 0 && index < kTriggerParamCount; }

// Hosts and project files may send any float. The processing works from values within 0..1, where
// every mapping gives a finite gain, coefficient or index; one that is not a number means the default.
float usableValue(int32 index, float value) {
    if (value >= 0.0f && value <= 1.0f) return value;
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return triggerParamTable()[index].defaultValue;
}

// The rates a host may run at, with room to spare; the tail, the hold and the smoothing stay finite
// integers and coefficients within it.
constexpr float kLowestSampleRate = 1.0f;
constexpr float kHighestSampleRate = 1.0e7f;


}  // namespace

const core::PluginFacts& TriggerEffect::pluginFacts() {
    static const core::PluginFacts facts{
        "Drumlet2", "Morvane", 131842, kTriggerUniqueId,
        "urn:morvane:lv2:Drumlet2", false, 2, 2, 2, true, true, false};
    return facts;
}

TriggerEffect::TriggerEffect() {
    for (int p = 0; p < numPrograms; ++p)
        for (int i = 0; i < kTriggerParamCount; ++i) storedValue(p, i) = getParameterDefault(i);
    for (ProgramRecord& program : programs) {
        for (SampleSettings& settings : program.sampleSettings) settings = {0.5f, 0.5f, 0.5f};
        // Splits that a set of nine samples would get by appending them one by one.
        for (int i = 0; i < kSplitCount; ++i) program.velocitySplits[i] = static_cast<float>(kSplitCount - i) / 9.0f;
        std::memset(program.name, 0, sizeof program.name);
        std::strcpy(program.name, "Init");
        std::memset(program.magic, 0, sizeof program.magic);
        std::strcpy(program.magic, "DRLT210");
    }

    // Created before the defaults are applied, which set their smoothing and crossfade.
    std::memcpy(voiceSplits, programs[0].velocitySplits, sizeof voiceSplits);
    mainVoice.reset(new (std::nothrow) SampleVoice(slots, voiceSplits));
    releaseVoice.reset(new (std::nothrow) SampleVoice(slots, voiceSplits));
    allocatePlacement();

    // Program 0 applied: every default goes through setParameter, which sets up the voices.
    appliedSelection = -1;
    curProgram = 0;
    float values[kTriggerParamCount];
    for (int i = 0; i < kTriggerParamCount; ++i) values[i] = storedValue(0, i);
    for (int i = 0; i < kTriggerParamCount; ++i) setParameter(i, values[i]);
    currentSamplePath[0] = 0;

    preGain = 1.0f;
    detection = {};
}

TriggerEffect::~TriggerEffect() = default;

void TriggerEffect::setEditorLink(std::unique_ptr<EditorLink> link) { editorLink = std::move(link); }

// ---------------------------------------------------------------------------------------------
// Parameters

float TriggerEffect::getParameterDefault(int32 index) {
    return isValidParam(index) ? triggerParamTable()[index].defaultValue : 0.0f;
}

core::ParamContext TriggerEffect::parameterContext() const {
    core::ParamContext context;
    context.sampleRate = sampleRate;
    context.itemCount = sampleCount;
    return context;
}

float TriggerEffect::getParameterReal(int32 index) {
    if (!isValidParam(index)) return 0.0f;
    // The frequencies are fractions of the rate here, as the filters take them, and the panorama
    // the value itself, as the voices take it.
    const float v = paramValues[index];
    switch (index) {
        case kSamplePanorama: return v;
        case kLowCutFreq: return v * v * 0.25f;
        case kHighCutFreq: return v * v * 0.5f;
        case kPeakFreq: return (v + 0.05f) * (v + 0.05f) * 0.25f;
        default: return triggerParamTable()[index].toReal(v, parameterContext());
    }
}

float TriggerEffect::getParameter(int32 index) { return isValidParam(index) ? paramValues[index] : 0.0f; }

void TriggerEffect::setParameter(int32 index, float value) {
    storeParameter(index, value);
    if (isValidParam(index)) applyParameterSideEffect(index, value);
    announceLatency();
}

// The program keeps the value as it came, so that a project saves and reloads to the same bytes; the
// processing reads it brought into 0..1.
void TriggerEffect::storeParameter(int32 index, float value) {
    if (isValidParam(index)) {
        if (index == kFilterListen) value = value >= 0.5f ? 1.0f : 0.0f;
        storeShared(storedValue(curProgram, index), value);
        paramValues[index] = usableValue(index, value);
    }
    if (editorLink) editorLink->parameterChanged(index, value);
}

void TriggerEffect::applyParameterSideEffect(int32 index, float) {
    if (index == kPreTriggerGain)  // in double, so that every platform's library rounds it alike
        preGain = static_cast<float>(std::pow(10.0, getParameterReal(kPreTriggerGain) / 20.0));
    if (index == kLookahead) updateLatency();
    if (!touchesSlotsOrVoices(index)) return;
    if (!applySampleSetSideEffect(index)) return;
    passToVoices(index);
}

// While the host processes, the audio thread applies the change at the start of its next block: a
// parameter change never keeps it out of its voices. Otherwise whoever holds the guard applies it
// before leaving: this thread now if the guard is free, or the holder.
void TriggerEffect::passToVoices(int32 bit) {
    pendingSideEffects.fetch_or(1u << bit);
    applyPendingWhileSuspended();
}

void TriggerEffect::applyPendingWhileSuspended() {
    // Again while another thread, finding the guard taken, left a change pending for us.
    while (!resumed.load() && pendingSideEffects.load() != 0) {
        const AudioGuardTryScope inside(voiceGuard);
        if (!inside.held()) return;  // the holder applies it before leaving
        applyPendingSideEffects();
    }
}

bool TriggerEffect::touchesSlotsOrVoices(int32 index) {
    switch (index) {
        case kTriggerSmooth:
        case kSampleSelect:  // its three settings and the waveform view; nothing for the guarded part
        case kSamplePitch:
        case kSampleLevel:
        case kSamplePanorama:
        case kMultiMode:
        case kCrossfade: return true;
        default: return false;
    }
}

// Reads the stored values, not the value passed, so that a deferred application uses the latest one.
void TriggerEffect::applySlotOrVoiceSideEffect(int32 index) {
    switch (index) {
        case kTriggerSmooth: {  // the voices' smoothing coefficient, for the sample rate of now
            const double samples = static_cast<double>(usableSampleRate()) * getParameterReal(kTriggerSmooth) * 0.001;
            const float c = static_cast<float>(std::pow(0.5, 1.0 / samples));
            if (mainVoice) mainVoice->smoothCoeff = c;
            if (releaseVoice) releaseVoice->smoothCoeff = c;
            break;
        }
        case kSamplePitch:   // the selected slot's rate ratio
        case kSampleLevel:   // the selected slot's gain
        case kSamplePanorama:  // the selected slot's pan matrix
            sampleSet.applyStagedPlayback();
            break;
        case kMultiMode:  // the main voice stops and restarts its choice
            if (mainVoice) mainVoice->reset();
            break;
        case kCrossfade: {  // the voices' crossfade factor, from 10 at 0 to 1 at 1
            float c = getParameter(kCrossfade);
            if (c < 0.5f) c = 0.8f * c + 0.1f;
            if (mainVoice) mainVoice->crossfadeFactor = 1.0f / c;
            if (releaseVoice) releaseVoice->crossfadeFactor = 1.0f / c;
            break;
        }
        case kResetVoicesBit: resetVoices(); break;
        default: break;
    }
}

void TriggerEffect::applyPendingSideEffects() {
    std::uint32_t pending = pendingSideEffects.exchange(0);
    for (int32 index = 0; pending; ++index, pending >>= 1)
        if (pending & 1u) applySlotOrVoiceSideEffect(index);
}

// Runs where the audio thread cannot be rendering: inside the voice guard, or while suspended.
void TriggerEffect::resetVoices() {
    if (mainVoice) mainVoice->reset();
    if (releaseVoice) releaseVoice->reset();
}

void TriggerEffect::refreshEditor() {
    if (editorLink) editorLink->refreshControls();
}

// ---------------------------------------------------------------------------------------------
// The sample set: what its changes mean for the parameters and the voices

int32 TriggerEffect::selectedSlot() { return truncToIndex(getParameterReal(kSampleSelect), 0, kSlotCount - 1); }

void TriggerEffect::enterVoiceGuard() {
    voiceGuard.lock();
    applyPendingSideEffects();
}

void TriggerEffect::leaveVoiceGuard() {
    applyPendingSideEffects();
    voiceGuard.unlock();
    // While suspended, a change another thread deferred while we held the guard is applied now: no
    // block is coming to apply it. While processing, the audio thread's next block does.
    applyPendingWhileSuspended();
}

bool TriggerEffect::applySampleSetSideEffect(int32 index) {
    switch (index) {
        case kSampleSelect: {
            // The selected slot's settings become "Sample Level", "Sample Pitch" and "Sample
            // Panorama", and the waveform view shows it.
            const int32 s = selectedSlot();
            if (s == appliedSelection.load()) return false;
            const SampleSettings settings = sampleSet.settingsOf(s);
            setParameter(kSampleLevel, settings.level);
            setParameter(kSamplePitch, settings.pitch);
            setParameter(kSamplePanorama, settings.panorama);
            sampleSet.show(s);
            refreshEditor();
            appliedSelection.store(s);
            return false;
        }
        case kSamplePitch:
        case kSampleLevel:
        case kSamplePanorama: {
            // Into the selected slot's settings, as the program holds the value, so that the settings
            // saved with the project are what was set; the voices take the slot's new playback
            // values with the pending bit.
            const float value = loadShared(programs[curProgram].values[index]);
            const SampleSet::Setting which = index == kSamplePitch   ? SampleSet::Setting::pitch
                                             : index == kSampleLevel ? SampleSet::Setting::level
                                                                     : SampleSet::Setting::panorama;
            sampleSet.changeSetting(selectedSlot(), which, value);
            return true;
        }
        default: return true;
    }
}

bool TriggerEffect::loadSample(const char* path, int32 index) {
    // A path the project could not store is refused before anything changes.
    if (!path || !*path || std::strlen(path) >= SampleSet::kPathBytes) return false;
    const int32 selected = selectedSlot();
    if (index == -1) index = selected;
    if (index < 0 || index >= kSlotCount || index > sampleSet.count()) return false;
    appliedSelection = -1;
    float pitch = 0.5f;
    if (!sampleSet.load(path, index, sampleRate, pitch)) return false;
    if (index == selected) {
        // The slot's new settings, which the set has stored and staged, are the selected slot's.
        storeParameter(kSamplePitch, pitch);
        storeParameter(kSampleLevel, 0.5f);
        storeParameter(kSamplePanorama, 0.5f);
        sampleSet.setDisplayedGain(SampleSet::gainOf(0.5f));
    }
    refreshEditor();
    return true;
}

void TriggerEffect::removeSelectedSample() {
    if (!sampleSet.remove(selectedSlot())) return;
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
    sampleSet.restore();
    // The selection shown as it was saved: the program's "Sample Pitch", "Sample Level" and "Sample
    // Panorama" stay as stored, and every slot plays its own stored settings.
    const int32 s = selectedSlot();
    sampleSet.setDisplayedGain(SampleSet::gainOf(sampleSet.settingsOf(s).level));
    sampleSet.show(s);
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

// ---------------------------------------------------------------------------------------------
// Program

void TriggerEffect::setProgram(int32 program) {
    if (program < 0 || program >= numPrograms) return;
    appliedSelection = -1;
    // Parameter changes on the audio thread read it; with a single program it never changes.
    if (curProgram != program) curProgram = program;
    float values[kTriggerParamCount];
    for (int i = 0; i < kTriggerParamCount; ++i) values[i] = loadShared(storedValue(curProgram, i));
    // "Sample Select" and the selected slot's level, pitch and panorama are only stored: applied
    // before the samples are back, they would write the program's values into the settings of
    // whichever slot the empty set lets them select. restoreSamples shows the selection.
    for (int i = 0; i < kTriggerParamCount; ++i) {
        if (i >= kSampleSelect && i <= kSamplePanorama)
            storeParameter(i, values[i]);
        else
            setParameter(i, values[i]);
    }
    restoreSamples();
    // The path of the last load belongs to the program that was left; "next" has nothing to start from.
    setCurrentSamplePath("");
    refreshEditor();
}

void TriggerEffect::setProgramName(const char* name) {
    core::copyText(programs[curProgram].name, name, static_cast<int>(sizeof programs[curProgram].name) - 1);
}

void TriggerEffect::getProgramName(char* name) {
    char buffer[sizeof programs[0].name + 1];
    std::memcpy(buffer, programs[curProgram].name, sizeof programs[0].name);
    buffer[sizeof programs[0].name] = 0;
    core::copyText(name, buffer, core::kProgramNameRoom);
}

bool TriggerEffect::getProgramNameIndexed(int32 index, char* text) {
    if (index < 0 || index >= numPrograms) return false;
    char name[sizeof programs[0].name + 1];
    std::memcpy(name, programs[index].name, sizeof programs[0].name);
    name[sizeof programs[0].name] = 0;
    if (std::strcmp(name, "Init") == 0) {
        char numbered[40];
        std::snprintf(numbered, sizeof numbered, "%s %d", name, index + 1);
        core::copyText(text, numbered, core::kProgramNameRoom);
    } else {
        core::copyText(text, name, core::kProgramNameRoom);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Host queries

void TriggerEffect::deactivate() {
    resumed = false;
    audioThread.store(0);
    // No block may follow to end a sounding note, so it ends now.
    core::Event noteOff[2];
    core::EventList list{noteOff, 0, 2};
    hitNotes = &list;
    endHitNote(0, false);
    hitNotes = nullptr;
    if (list.count > 0 && host()) host()->sendEvents(list);
    resetVoices();
    deferredHit.pending = false;
    announceLatency();
}

void TriggerEffect::activate() {
    resetVoices();
    deferredHit.pending = false;
    appliedSelection = -1;
    // Also for a rate that rose past the memory taken while the host processed.
    allocatePlacement();
    placementFresh = true;
    updateLatency();
    resumed = true;
    refreshEditor();
}

void TriggerEffect::setSampleRate(float rate) {
    // Not a number, or no rate at all: the last usable one stays.
    if (!(rate >= kLowestSampleRate)) return;
    sampleRate = std::min(rate, kHighestSampleRate);
    // While the host processes, the audio thread takes the rate at its next block, within the memory
    // taken before.
    if (!resumed.load()) allocatePlacement();
    updateLatency();
    // The smoothing coefficient holds the rate it was worked out for: a rate given after the
    // parameters (as a CLAP host gives it, when it activates a restored project) must reach it too.
    passToVoices(kTriggerSmooth);
}

float TriggerEffect::usableSampleRate() const {
    const float rate = sampleRate;
    if (!(rate >= kLowestSampleRate)) return 44100.0f;
    return std::min(rate, kHighestSampleRate);
}

int32 TriggerEffect::tailSamples() { return 2 * static_cast<int32>(usableSampleRate()); }
