// Drumlet2: a drum trigger that finds the hits of its input and plays samples on them.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "host/AudioEffect.h"
#include "trigger/engine/AudioGuard.h"
#include "trigger/engine/ChebyshevFilter.h"
#include "trigger/engine/FloatBuffer.h"
#include "trigger/engine/PeakFilter.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"
#include "trigger/engine/SampleVoice.h"
#include "trigger/engine/ToneFilter.h"
#include "trigger/samples/SampleSlot.h"

// A note or bend message of the coming block, at its sample.
struct TriggerEvent {
    int32 kind;   // kEventRelease, kEventNote or kEventBend
    int32 frame;  // sample in the block; -1: consumed, or the end of the list
    float value;  // trigger value of a note or release, 0..1
    float bend;   // bend amount, about -1..+1
};
constexpr int32 kEventRelease = 8;
constexpr int32 kEventNote = 9;
constexpr int32 kEventBend = 14;
constexpr int32 kMaxTriggerEvents = 1024;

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

    // Processing, on the host's audio thread.
    void setBlockSize(int32 size) override;
    void processReplacing(float** inputs, float** outputs, int32 sampleFrames) override;
    void process(float** inputs, float** outputs, int32 sampleFrames) override;
    int32 processEvents(VstEvents* events) override;

    // Shared between the audio thread and the editor. The meters hold the highest value since the
    // editor last read them, which resets them to -0.1 (nothing new); auditionLevel is the editor's
    // trigger from the waveform view, 0 when idle and 1 for a plain click.
    std::atomic<float> detectorLevel{0.0f};
    std::atomic<float> hitLevel{0.0f};
    std::atomic<float> auditionLevel{0.0f};
    std::atomic<bool> secondOutputConnected{true};

    // Own operations, after those of the base.
    virtual float getParameterReal(int32 index);
    virtual float getParameterDefault(int32 index);

    int32 getSampleCount() const { return sampleCount; }

    // The path of the latest load attempt made through the editor: what it shows and where "next"
    // and "prev" start. A path too long to keep whole is not kept at all. A program change on the
    // host's thread clears it while the editor's thread reads it, so both copy it under displayLock.
    void setCurrentSamplePath(const char* path) {
        const std::size_t length = path ? std::strlen(path) : 0;
        displayLock.lock();
        if (length >= sizeof currentSamplePath)
            currentSamplePath[0] = 0;
        else
            std::memcpy(currentSamplePath, path ? path : "", length + 1);
        displayLock.unlock();
    }
    // text: at least 256 bytes.
    void getCurrentSamplePath(char* text) const {
        displayLock.lock();
        std::memcpy(text, currentSamplePath, sizeof currentSamplePath);
        displayLock.unlock();
    }

    // The sample set. These run on the thread that drives the editor (or, for program and chunk
    // changes, the host's thread); decoding and every allocation and release happen outside the
    // voice guard, and the audio thread never waits for them.
    // index: 0..8, at most sampleCount (an append), or -1 for the selected slot.
    virtual bool loadSample(const char* path, int32 index);
    virtual void removeSelectedSample();
    virtual void setVelocitySplit(int32 index, float value);
    virtual float getVelocitySplit(int32 index);
    // The slot a voice or the editor reads; for the audio thread only inside the voice guard.
    const SampleSlot& getSlot(int32 index) const { return slots[index < 0 || index >= kSlotCount ? 0 : index]; }
    const char* getSlotPath(int32 index) const { return index < 0 || index >= kSlotCount ? "" : slotPaths[index]; }
    // An overview is released only by loadSample, removeSelectedSample, setProgram and setChunk,
    // after the pointers stopped naming it. A host may call those on a thread of its own while the
    // editor draws, so the editor draws from copyDisplayedOverviews; these pointers are for the
    // thread that changes the samples.
    const float* getDisplayedOverview(int channel) const {
        return channel == 0 || channel == 1 ? displayedOverview[channel].load(std::memory_order_acquire) : nullptr;
    }
    float getDisplayedGain() const { return displayedGain.load(std::memory_order_relaxed); }
    // The overviews the waveform view shows, copied (kOverviewFloats each) for a thread that may run
    // beside a program or chunk change on the host's thread, which releases the arrays: 0 when no
    // sample is selected, 1 for a mono sample (right is left alone), 2 for a stereo one.
    int copyDisplayedOverviews(float* left, float* right) const {
        displayLock.lock();
        const float* shown[2] = {getDisplayedOverview(0), getDisplayedOverview(1)};
        const int channels = !shown[0] ? 0 : shown[1] ? 2 : 1;
        if (channels > 0) std::memcpy(left, shown[0], sizeof(float) * kOverviewFloats);
        if (channels > 1) std::memcpy(right, shown[1], sizeof(float) * kOverviewFloats);
        displayLock.unlock();
        return channels;
    }

    int32 getChunk(void** data, bool isPreset) override;
    int32 setChunk(void* data, int32 byteSize, bool isPreset) override;

private:
    void applyParameterSideEffect(int32 index, float value);
    // Side effects that write slots or voices. Applied at once when the audio thread is outside its
    // block, otherwise left in pendingSideEffects for the audio thread to apply before its next block.
    static bool touchesSlotsOrVoices(int32 index);
    void applySlotOrVoiceSideEffect(int32 index);
    void applyPendingSideEffects();  // audio thread, inside voiceGuard
    // The parts of the slot side effects that run on the caller's thread; false when nothing is left
    // for the guarded part.
    bool prepareSlotSideEffect(int32 index);
    void stageSlotPlayback(int32 index, const SampleSettings& settings);
    void applyStagedPlayback();  // inside voiceGuard
    // Entering waits for the audio thread's block; both apply what was left pending, so a change that
    // another thread deferred is not held back until the next block.
    void enterVoiceGuard();
    void leaveVoiceGuard();
    int32 selectedSlot();
    void setSlotPath(int32 index, const char* path);
    // Empties the set and fills slots 0.. from slotPaths, restoring the stored settings.
    void restoreSamples();
    void resetVoices();

    struct BlockPins {
        const float* in1;
        const float* in2;  // null when the second input is not connected
        float* out1;
        float* out2;  // null when the second output is not connected
    };
    struct Meters {
        float detector;
        float hit;
        bool bent = false;  // a bend set the hit meter
    };
    void renderBlock(float** inputs, float** outputs, int32 sampleFrames, bool accumulate);
    // Plays frames firstFrame.. of the block, at most the scratch buffers' size; lastFrame ends the block.
    void renderPiece(const BlockPins& pins, int32 frames, int32 firstFrame, int32 lastFrame, bool voices,
                     bool accumulate, Meters& meters);
    struct Piece;  // its stages, in TriggerProcess.cpp
    void refreshEditor();

    // Held only while a few bytes are copied for the editor; the audio thread never takes it.
    class ShortLock {
    public:
        void lock() const {
            while (taken.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
        }
        void unlock() const { taken.store(false, std::memory_order_release); }

    private:
        mutable std::atomic<bool> taken{false};
    };
    // Declared after the slots holding replaced arrays, so that it ends first: an editor copy that
    // may have found a replaced overview before the pointers changed is over before it is released.
    struct OverviewReadersGone {
        const TriggerEffect& effect;
        ~OverviewReadersGone() {
            effect.displayLock.lock();
            effect.displayLock.unlock();
        }
    };
    ShortLock displayLock;

    std::atomic<float*> displayedOverview[2] = {nullptr, nullptr};
    std::atomic<float> displayedGain{1.0f};
    std::atomic<int32> sampleCount{0};
    char currentSamplePath[256] = {};
    ProgramRecord programs[1];
    // The record, then the sample part: tag, version, count and nine paths of up to 255 bytes.
    static constexpr int kChunkCapacity = sizeof(ProgramRecord) + 12 + kSlotCount * (4 + 255);
    unsigned char chunkBuffer[kChunkCapacity] = {};
    RelaxedFloat paramValues[kTriggerParamCount];
    ChebyshevFilter highCutFilter;
    ChebyshevFilter lowCutFilter;
    PeakFilter peakFilter;
    ToneFilter toneFilterLeft;
    ToneFilter toneFilterRight;
    SampleVoice* mainVoice = nullptr;
    SampleVoice* releaseVoice = nullptr;
    FloatBuffer savedLeft{2048};
    FloatBuffer savedRight{2048};
    FloatBuffer sideChain{2048};
    FloatBuffer voicedTone{2048};
    int32 eventCount = 0;
    TriggerEvent events[kMaxTriggerEvents] = {{0, -1, 0.0f, 0.0f}};
    int32 nextEvent = 0;  // the first entry not yet consumed
    float midiTrigger = 0.0f;
    int32 heldNotes = 0;
    float bendAmount = 0.0f;
    int32 holdCounter = 0;
    float hitPeak = 0.0f;
    RelaxedFloat preGain{1.0f};
    float excess = 0.0f;
    float hitVelocity = 0.0f;
    std::atomic<int32> appliedSelection{-1};
    SampleSlot slots[kSlotCount];
    char slotPaths[kSlotCount][256] = {};

    // Playback values of a slot computed by a parameter change, waiting for the guarded part to copy
    // them into the slot; a bit per slot in stagedSlots. stagedDisplay is the slot whose overviews
    // the guarded part of "Sample Select" shows.
    struct StagedPlayback {
        std::atomic<float> gain{1.0f};
        std::atomic<float> rateRatio{1.0f};
        std::atomic<float> panPosition{0.5f};
    };
    StagedPlayback stagedPlayback[kSlotCount];
    std::atomic<std::uint32_t> stagedSlots{0};
    std::atomic<int32> stagedDisplay{0};

    AudioGuard voiceGuard;
    std::atomic<std::uint32_t> pendingSideEffects{0};
};
