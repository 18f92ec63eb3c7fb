// Drumlet2: a drum trigger that finds the hits of its input and plays samples on them.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/AudioEffect.h"
#include "trigger/engine/AudioGuard.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"

class TriggerEffect : public AudioEffectX {
public:
    explicit TriggerEffect(audioMasterCallback audioMaster);
    ~TriggerEffect() override;

    // Parameters.
    void setParameter(int32 index, float value) override;
    float getParameter(int32 index) override;
    void getParameterName(int32 index, char* text) override;
    void getParameterLabel(int32 index, char* label) override;
    void getParameterDisplay(int32 index, char* text) override;

    // Program.
    void setProgram(int32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32 category, int32 index, char* text) override;

    // Host queries.
    void suspend() override;
    void resume() override;
    int32 getTailSize() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32 getVendorVersion() override;
    int32 canDo(char* text) override;
    int32 getPlugCategory() override { return kPlugCategEffect; }

    // Own operations, after those of the base.
    virtual float getParameterReal(int32 index);
    virtual float getParameterDefault(int32 index);

    int32 getSampleCount() const { return sampleCount; }

private:
    void applyParameterSideEffect(int32 index, float value);
    // Side effects that write slots or voices. Applied at once when the audio thread is outside its
    // block, otherwise left in pendingSideEffects for the audio thread to apply before its next block.
    static bool touchesSlotsOrVoices(int32 index);
    void applySlotOrVoiceSideEffect(int32 index);
    void applyPendingSideEffects();  // audio thread, inside voiceGuard
    void resetVoices();
    void refreshEditor();

    float displayedGain = 1.0f;
    int32 sampleCount = 0;
    float auditionLevel = 0.0f;
    bool secondOutputConnected = true;
    char currentSamplePath[256] = {};
    ProgramRecord programs[1];
    unsigned char chunkBuffer[sizeof(ProgramRecord)] = {};
    float paramValues[kTriggerParamCount] = {};
    int32 eventCount = 0;
    float midiTrigger = 0.0f;
    int32 heldNotes = 0;
    float bendAmount = 0.0f;
    int32 holdCounter = 0;
    float hitPeak = 0.0f;
    float preGain = 1.0f;
    float excess = 0.0f;
    float hitVelocity = 0.0f;
    int32 appliedSelection = -1;

    AudioGuard voiceGuard;
    std::atomic<std::uint32_t> pendingSideEffects{0};
};
