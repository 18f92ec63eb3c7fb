// Drumlet2: a drum trigger that finds the hits of its input and plays samples on them.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>

#include "core/PluginCore.h"
#include "trigger/engine/AudioGuard.h"
#include "trigger/engine/ChebyshevFilter.h"
#include "trigger/engine/DetectorHistory.h"
#include "trigger/engine/FloatBuffer.h"
#include "trigger/engine/HitFinder.h"
#include "trigger/engine/KeyGate.h"
#include "trigger/engine/PeakFilter.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"
#include "trigger/engine/TriggerParams.h"
#include "trigger/engine/SampleVoice.h"
#include "trigger/engine/StrokeFingerprint.h"
#include "trigger/engine/StrokeModel.h"
#include "trigger/engine/StrokeQueue.h"
#include "trigger/engine/ToneFilter.h"
#include "trigger/samples/SampleSet.h"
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

class TriggerEffect : public core::PluginCore, private SampleSet::AudioSide {
public:
    TriggerEffect();
    ~TriggerEffect() override;

    static const core::PluginFacts& pluginFacts();
    const core::PluginFacts& facts() const override { return pluginFacts(); }

    // Parameters.
    const core::ParamTable& parameterTable() const override { return triggerParamTable(); }
    core::ParamContext parameterContext() const override;
    void setParameter(int32 index, float value) override;
    float getParameter(int32 index) override;

    // Program.
    void setProgram(int32 program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32 index, char* text) override;

    // Activation: deactivate ends a sounding hit note, sent through the host link.
    void deactivate() override;
    void activate() override;
    int32 tailSamples() override;
    int32 latency() const override { return latencySamples.load(); }

    // A rate that is not a number, not above 0 or beyond any audio rate is not taken as it is: the
    // filters, the hold, the smoothing and the tail are all worked out from it.
    void setSampleRate(float rate) override;
    float getSampleRate() const { return sampleRate; }

    // Processing, on the host's audio thread.
    void setBlockSize(int32 size) override;
    void process(const core::ProcessBlock& block) override;
    void receiveEvents(const core::EventList& events, bool more) override;

    // Shared between the audio thread and the editor. The meters hold the highest value since the
    // editor last read them, which resets them to -0.1 (nothing new); auditionLevel is the editor's
    // trigger from the waveform view, 0 when idle and 1 for a plain click.
    std::atomic<float> detectorLevel{0.0f};
    std::atomic<float> hitLevel{0.0f};
    std::atomic<float> auditionLevel{0.0f};
    std::atomic<bool> secondOutputConnected{true};
    // The detector over time, written by the detection and read by the editor's detector view.
    DetectorHistory detectorHistory;

    // Own operations, after those of the base.
    float getParameterReal(int32 index) override;
    float getParameterDefault(int32 index) override;
    // Off the audio thread, now and then (the editor's idle): tells the host a latency that came too
    // soon after the one before to be told at once.
    void announcePendingLatency() { announceLatency(); }

    int32 getSampleCount() const { return sampleSet.count(); }

    // The drum's learned fingerprint, which "Match" holds each detected hit to, and which the chunk
    // saves. Any thread but the audio thread; the audio thread takes a new one at the start of its
    // next block. A model never learned lets every hit through.
    void setStrokeModel(const StrokeModel& model);
    StrokeModel strokeModel() const;

    // Learning the fingerprint from what plays: for the next `seconds` of processing with the hit
    // finder on ("Lookahead" or "Retrigger"), the audio thread describes every hit the finder marks,
    // whatever "Match" is, and passes each whole description to learnedStrokes, from which the
    // editor's thread learns. A stroke still within its window when the time runs out is not taken.
    // Any thread but the audio thread.
    void startLearning(float seconds);
    void stopLearning();
    // The seconds of processing the learning still takes, 0 once it is over. Acquired: the strokes
    // of a learning that reads as over are all in learnedStrokes.
    float learningLeft() const { return learnSecondsLeft.load(std::memory_order_acquire); }
    // A block was processed since the host last resumed (or, for the editor's instance of an LV2
    // UI, the audio instance said so within the last second): the learning's time can run.
    bool processing() const { return audioThread.load(std::memory_order_relaxed) != 0 || processedElsewhereLately(); }
    StrokeQueue learnedStrokes;

    // An editor whose instance processes no audio (the LV2 UI's own) learns through the instance
    // that does. Each startLearning and stopLearning is a request, numbered in turn; the audio
    // instance takes the editor's requests by their numbers, each once, and reports back the number
    // it runs with its time left, which the editor's instance then shows as its own.
    struct LearningRequest {
        std::uint32_t number = 0;
        float seconds = 0.0f;  // 0 to stop
    };
    // The thread that starts and stops the learning.
    LearningRequest learningRequest() const;
    // The audio instance, on its audio thread between blocks: true when the request is new and now
    // runs (a learning of seconds, or none).
    bool takeLearningRequest(const LearningRequest& request);
    // The editor's instance: the time the audio instance's learning still takes, and that it processes.
    void showLearning(float secondsLeft);
    void showProcessing();

    // The path of the latest load attempt made through the editor: what it shows and where "next"
    // and "prev" start. A path too long to keep whole is not kept at all. A program change on the
    // host's thread clears it while the editor's thread reads it, so both copy it under pathLock.
    void setCurrentSamplePath(const char* path) {
        const std::size_t length = path ? std::strlen(path) : 0;
        pathLock.lock();
        if (length >= sizeof currentSamplePath)
            currentSamplePath[0] = 0;
        else
            std::memcpy(currentSamplePath, path ? path : "", length + 1);
        pathLock.unlock();
    }
    // text: at least 256 bytes.
    void getCurrentSamplePath(char* text) const {
        pathLock.lock();
        std::memcpy(text, currentSamplePath, sizeof currentSamplePath);
        pathLock.unlock();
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
    const SampleSlot& getSlot(int32 index) const { return sampleSet.slot(index); }
    const char* getSlotPath(int32 index) const { return sampleSet.path(index); }
    // An overview is released only by loadSample, removeSelectedSample, setProgram and setChunk,
    // after the pointers stopped naming it. A host may call those on a thread of its own while the
    // editor draws, so the editor draws from copyDisplayedOverviews; these pointers are for the
    // thread that changes the samples.
    const float* getDisplayedOverview(int channel) const { return sampleSet.getDisplayedOverview(channel); }
    float getDisplayedGain() const { return sampleSet.getDisplayedGain(); }
    // The overviews the waveform view shows, copied (kOverviewFloats each): 0 when no sample is
    // selected, 1 for a mono sample (right is left alone), 2 for a stereo one.
    int copyDisplayedOverviews(float* left, float* right) const { return sampleSet.copyDisplayedOverviews(left, right); }

    // The program chunk of docs/preset-chunk.md.
    int32 saveState(void** data, bool isPreset) override;
    int32 loadState(const void* data, int32 byteSize, bool isPreset) override;

    // What the effect tells its editor: a parameter's new value, or that every control must be read
    // again. The plug-in's entry point, which puts the two together, gives it; the engine knows no
    // editor class.
    class EditorLink {
    public:
        virtual ~EditorLink() = default;
        virtual void parameterChanged(int32 index, float value) = 0;
        virtual void refreshControls() = 0;
    };
    // Once, before the host sees the effect.
    void setEditorLink(std::unique_ptr<EditorLink> link);

private:
    // The value and its stored copy only, without side effects.
    void storeParameter(int32 index, float value);
    void applyParameterSideEffect(int32 index, float value);
    // bit: a parameter's index, or kResetVoicesBit.
    void passToVoices(int32 bit);
    void applyPendingWhileSuspended();
    // The pending bit that asks for both voices to be reset, after the parameters' bits.
    static constexpr int32 kResetVoicesBit = 31;
    static_assert(kTriggerParamCount < kResetVoicesBit);
    // Side effects that write slots or voices. While the host is processing they wait in
    // pendingSideEffects for the audio thread, which applies them at the start of its next block, so
    // that a parameter change never keeps the audio thread out of its voices; while suspended they
    // are applied at once.
    static bool touchesSlotsOrVoices(int32 index);
    void applySlotOrVoiceSideEffect(int32 index);
    void applyPendingSideEffects();  // inside voiceGuard
    // The side effects of "Sample Select" and of the selected slot's three settings on the sample
    // set, all here; false when nothing is left for the voices' part.
    bool applySampleSetSideEffect(int32 index);
    // The sample set's hand-off: entering waits for the audio thread's block; both apply what was
    // left pending, so a change that another thread deferred is not held back until the next block.
    void enterAudio() override { enterVoiceGuard(); }
    void leaveAudio() override { leaveVoiceGuard(); }
    void stopVoices() override { resetVoices(); }
    // Only through SampleSet's change, which pairs them.
    void enterVoiceGuard();
    void leaveVoiceGuard();
    int32 selectedSlot();
    // Empties the set and fills it again from the program's paths; shows the selection as stored.
    void restoreSamples();
    void resetVoices();
    // Audio thread, at the start of each block: what other threads left for it, and a state that a
    // bad value made non-finite cleared, so that no block inherits it.
    void beginBlock(bool withVoices);
    void clearNonFiniteState(bool withVoices);
    // A hit that the detector saw while a sample-set change kept the voices out starts in the first
    // block that has them.
    void deferHit(float velocity, bool audition) {
        deferredHit = {true, velocity, audition};
    }
    void startDeferredHit();
    // What a hit's start reads of the settings, once per piece.
    struct Voicing {
        float levelMod, pitchMod;
        int32 multiMode, selected, layers;
        bool loop, slotZeroLoaded, selectedLoaded;
    };
    Voicing voicing();
    // Audio thread, inside the voice guard: the main voice starts on a hit of velocity v (an audition
    // plays the selected slot at unity), the sound before it moving to the release voice. False when
    // nothing started: no sample to play, and the voices fell silent.
    bool startVoices(float v, bool audition, const Voicing& voicing);

    // "Lookahead" and "Retrigger". With either on, the block processing runs `latency` samples behind
    // the input: the dry sound, the detector's delayed copy, MIDI and clicks come that much later,
    // and the hit finder, on the undelayed detector, tells it where each hit begins.
    bool placementOn() const { return paramValues[kLookahead] > 0.0f || paramValues[kRetrigger] > 0.0f; }
    // Audio thread: on, or turned off while the dry sound still fades from its delay or delayed MIDI
    // waits; then it runs on at no latency until both are done.
    bool placementActive() const {
        return placementOn() ||
               (placementRunning && (dryLatency > 0 || dryFadeLeft > 0 || dryNext >= 0 || delayedCount > 0));
    }
    // The latency: one value, which the processing delays by and the host is told. latencyFor works
    // it out from "Lookahead" and the rate, within what the delay lines hold; updateLatency, on any
    // thread, the audio thread too, puts it in force and into initialDelay; announceLatency, never on
    // the audio thread, tells the host that it changed, once for each change and, in a
    // flood of changes, once in kAnnounceGap.
    int32 latencyFor();
    void updateLatency();
    void announceLatency();
    // The host says whether the caller is its audio thread; a host that does not say is taken to call
    // from it when the caller is the thread that processed the last block since resume.
    bool onAudioThread();
    // Where allocating is allowed (the constructor, and while the host does not process): the delay
    // lines and the finder's memory for the longest look-ahead at this rate, and at least at
    // kPlannedRate, so that a host that changes the rate while processing still gets the look-ahead it
    // is told of, up to that rate.
    void allocatePlacement();
    void resetPlacement();
    // Audio thread at the start of a block, or while the host does not process: the spans and fades
    // of the rate set now, taken without allocating.
    void takeRate();
    // Audio thread, at the start of a block of n samples: this block's share of the delayed MIDI and
    // the click as it stood `latency` samples ago.
    void delayEvents(int32 n, int32 latency);
    // Audio thread: a piece of the dry sound into the delay lines and `latency` samples later into
    // dryLeft and dryRight (in2 may be absent). Every change of the latency crossfades from the delay
    // that plays to the new one; a change during a fade follows once that fade is done, so that a
    // fade never starts over from a sound that is not playing, and the dry sound never jumps.
    void delayDry(const float* in1, const float* in2, std::uint64_t start, int32 n, int32 latency);
    void startDryFade(int32 latency, std::uint64_t at);
    float delayedAudition(int32 latency);
    float usableSampleRate() const;

    struct BlockPins {
        const float* in1 = nullptr;
        const float* in2 = nullptr;   // null when the second input is not connected
        const float* key1 = nullptr;  // the key input, null without one
        const float* key2 = nullptr;
        float* out1 = nullptr;
        float* out2 = nullptr;  // null when the second output is not connected
    };
    struct Meters {
        float detector;
        float hit;
        bool bent = false;  // a bend set the hit meter
    };
    void renderBlock(const BlockPins& pins, int32 sampleFrames, bool accumulate);
    // Plays frames firstFrame.. of the block, at most the scratch buffers' size; lastFrame ends the block.
    void renderPiece(const BlockPins& pins, int32 frames, int32 firstFrame, int32 lastFrame, bool voices,
                     bool accumulate, Meters& meters);
    struct Piece;  // its stages, in TriggerProcess.cpp
    void refreshEditor();

    SpinLock pathLock;
    char currentSamplePath[256] = {};
    ProgramRecord programs[1];
    // The slots with their paths and overviews; it keeps the program's sample settings and splits.
    SampleSet sampleSet{*this, programs[0].sampleSettings, programs[0].velocitySplits};
    // The set as the processing and the voices read it.
    const SampleSlot* const slots = sampleSet.slotArray();
    const std::atomic<int32>& sampleCount = sampleSet.countField();
    // The values of the parameters after the record's, which the chunk's parameter part saves.
    float extendedValues[1][kExtendedParamCount] = {};
    // A program's stored value of any parameter, in the record or after it.
    float& storedValue(int32 program, int32 index) {
        return index < kRecordParamCount ? programs[program].values[index]
                                         : extendedValues[program][index - kRecordParamCount];
    }
    // The last chunk loaded held a parameter part, which is then written again even at the defaults,
    // so that it saves back to the same bytes.
    bool chunkHadParameterPart = false;
    int chunkPartCount = 0;  // the values that part held, of those this version knows
    // The record, then the sample part (tag, version, count and nine paths of up to 255 bytes), then
    // the parameter part (tag, version, count and the values), then the fingerprint part (tag,
    // version, size and the model).
    static constexpr int kChunkCapacity = sizeof(ProgramRecord) + 12 + kSlotCount * (4 + 255) + 12 +
                                          4 * kExtendedParamCount + 12 + StrokeModel::kBlobBytes;
    unsigned char chunkBuffer[kChunkCapacity] = {};
    RelaxedFloat paramValues[kTriggerParamCount];
    ChebyshevFilter highCutFilter;
    ChebyshevFilter lowCutFilter;
    PeakFilter peakFilter;
    ToneFilter toneFilterLeft;
    ToneFilter toneFilterRight;
    std::unique_ptr<SampleVoice> mainVoice;
    std::unique_ptr<SampleVoice> releaseVoice;
    FloatBuffer savedLeft{2048};
    FloatBuffer savedRight{2048};
    FloatBuffer sideChain{2048};
    // The placement's scratch: the raw and the filtered detector amplitude, and the delayed dry sound.
    FloatBuffer rawLevel{2048};
    FloatBuffer undelayedLevel{2048};
    FloatBuffer dryLeft{2048};
    FloatBuffer dryRight{2048};
    HitFinder hitFinder;
    // The latency in force, and the longest the delay lines hold.
    std::atomic<int32> latencySamples{0};
    float sampleRate = 44100.0f;
    int32 blockSize = 1024;
    static constexpr int32 numPrograms = 1;
    int32 curProgram = 0;
    std::atomic<int32> placementCapacity{0};
    // updateLatency and announceLatency each let one thread in at a time, without waiting.
    std::atomic<bool> latencyBusy{false}, announceBusy{false};
    std::atomic<bool> latencyUntold{false};  // the host was not yet told the latency in force
    std::chrono::steady_clock::time_point lastAnnounced{};  // under announceBusy
    double announcementsLeft = 8.0;                         // under announceBusy
    std::atomic<std::uintptr_t> audioThread{0};  // the thread of the last block, 0 while suspended
    int32 blockLatency = 0;   // audio thread: the latency of this block, read once
    float takenRate = 0.0f;   // the rate takeRate worked the spans out for
    // Delay lines of the dry sound and the filtered detector, by time & delayMask.
    std::unique_ptr<float[]> delayLines[3];
    std::uint64_t delayMask = 0;
    // The dry sound as delayDry plays it (audio thread): at dryLatency, faded in over dryFadeLength
    // from dryFadeFrom after dryHold samples at that; dryNext, the latency that follows the fade.
    int32 dryLatency = -1;  // -1 after a reset: the first block starts at its latency
    int32 dryFadeFrom = 0, dryFadeLeft = 0, dryFadeLength = 1, dryHold = 0, dryNext = -1;
    std::int64_t processedFrames = 0;  // audio thread
    bool placementRunning = false;     // audio thread: the last block ran with the placement on
    bool placementFresh = true;        // no block since resume
    float blockAudition = 0.0f;        // the click as the block's processing sees it
    struct DelayedEvent {
        TriggerEvent event;
        std::int64_t due;
    };
    DelayedEvent delayedEvents[kMaxTriggerEvents] = {};
    int32 delayedHead = 0, delayedCount = 0;
    struct AuditionChange {
        std::int64_t at;
        float value;
    };
    AuditionChange auditionChanges[16] = {};
    int32 auditionNewest = 0;
    FloatBuffer voicedTone{2048};
    int32 eventCount = 0;
    TriggerEvent events[kMaxTriggerEvents] = {{0, -1, 0.0f, 0.0f}};
    // The hit detection's state, carried from piece to piece; each piece works on it in place.
    struct Detection {
        float excess = 0.0f;       // the detector's rise over the level, for the tone filters
        float hitPeak = 0.0f;      // the hit's peak so far, 0 between hits
        float hitVelocity = 0.0f;  // the sounding hit's velocity, 10 for an audition
        float midiTrigger = 0.0f;  // a held MIDI note's or click's trigger value
        float bendAmount = 0.0f;
        int32 holdCounter = 0;
        int32 nextEvent = 0;  // the first entry of the event list not yet consumed
        bool unstarted = false;  // the detector is held over a crossing that started no hit
        // Since the onset of a stroke "Match" or "Key Margin" refused, what rises is not the hit's
        // own: until the next hit starts.
        bool riseRefused = false;
    };
    Detection detection;  // audio thread
    int32 receivedLatestFrame = 0;  // the frame of the last event taken, while a delivery goes on
    int32 heldNotes = 0;
    RelaxedFloat preGain{1.0f};
    std::atomic<int32> appliedSelection{-1};

    AudioGuard voiceGuard;
    std::atomic<std::uint32_t> pendingSideEffects{0};
    // The host processes only between resume and suspend; outside, side effects need not wait.
    std::atomic<bool> resumed{false};

    // The voices read these splits, copied from the program at the start of each block with the
    // values a project file may hold outside 0..1 brought into it.
    float voiceSplits[kSplitCount] = {};
    struct DeferredHit {
        bool pending = false;
        float velocity = 0.0f;
        bool audition = false;
    };
    DeferredHit deferredHit;  // audio thread only

    // The marks "Match" and "Key Margin" refused in a piece, for the detector view.
    struct Refusals {
        HitFinder::Mark marks[HitFinder::kMaxMarks];
        int32 count = 0;
        // the highest amplitude among those due at begin..end - 1 of the piece, 0 for none
        float highestIn(int32 begin, int32 end) const;
    };
    // "Match": the fingerprint of each hit the finder marks, held to the learned model within the
    // look-ahead window; with "Match" off none of it runs.
    mutable SpinLock modelLock;
    StrokeModel hostModel;                  // under modelLock: what the chunk saves
    std::atomic<bool> modelPending{false};  // hostModel is newer than the audio thread's
    StrokeModel audioModel;                 // audio thread
    StrokeFingerprint fingerprint;          // audio thread; memory taken off it
    bool fingerprintRunning = false;        // audio thread: pushed since the origin
    std::int64_t fingerprintOrigin = 0;     // the frame of the first sample pushed since its reset
    std::uint8_t modelBlob[StrokeModel::kBlobBytes] = {};  // the chunk's copy, under the chunk's caller
    // "Key Margin": each hit the finder marks is held to what the key input shows at its onset; with
    // it off, or without a key, none of it runs.
    KeyGate keyGate;                 // audio thread; memory taken off it
    float keyGateRate = 0.0f;        // the rate its memory was taken for
    bool keyGateRunning = false;     // audio thread: processed since the origin
    std::int64_t keyGateOrigin = 0;  // the frame of the first sample processed since its reset
    FloatBuffer keyMono{2048};       // the key, as the detector takes the input
    // Host thread: the fingerprint's memory for pieces of the scratch buffers' length at any rate.
    void prepareFingerprint();
    // Audio thread, at the start of a block: a model set since the last one.
    void takeStrokeModel();
    // Audio thread: the fingerprint and the key gate take in a piece whose undelayed first sample is
    // frame `start`, before the finder asks them of its marks. feedKeyGate returns whether the gate
    // judges (it has memory for this rate).
    void feedFingerprint(const float* raw, int32 n, std::int64_t start);
    bool feedKeyGate(const float* raw, const float* key, int32 n, std::int64_t start);
    // Whether the model takes the stroke of a mark of that piece for the drum's at `match` (0..1),
    // and whether it stands `marginDb` over what the key shows.
    bool drumStroke(const HitFinder::Mark& mark, std::int64_t start, int32 latency, float match);
    bool ownStroke(const HitFinder::Mark& mark, std::int64_t start, int32 latency, float marginDb) const;
    bool learningOn() const { return learnSecondsLeft.load(std::memory_order_relaxed) > 0.0f; }

    // Learning (TriggerLearn.cpp). The onsets marked on the fingerprint's timeline whose window the
    // fingerprint has not yet taken in; then described, each in the piece that completes it.
    std::atomic<float> learnSecondsLeft{0.0f};
    std::atomic<std::uint32_t> learnRequestNumber{0};
    std::atomic<float> learnRequestSeconds{0.0f};
    // The editor's instance: when the audio instance last said it processes, on the steady clock, in
    // milliseconds; 0 for never.
    std::atomic<std::int64_t> processedElsewhereAt{0};
    bool processedElsewhereLately() const;
    static constexpr int32 kLearnWaiting = 64;
    std::int64_t learnWaiting[kLearnWaiting] = {};  // audio thread
    int32 learnWaitingCount = 0;                    // audio thread
    bool learnRunning = false;  // audio thread: the last piece learned
    // Audio thread, after the piece was pushed into the fingerprint: the strokes whose windows are
    // now in go to learnedStrokes, the marks' others wait; the piece's time counts off the learning.
    void learnStrokes(int32 n, std::int64_t start, int32 latency, const HitFinder::Mark* marks, int32 count);

    // "Hit Note": the hits as MIDI notes to the host, one sounding at a time, collected during a block
    // into the list the host gave for it. A note-on is taken only with room left for its note-off.
    core::EventList* hitNotes = nullptr;  // audio thread: the block's list, null outside a block
    int32 soundingNote = -1;  // audio thread, and deactivate
    void queueHitNote(int32 frame, int32 status, int32 key, int32 velocity);
    // Audio thread: the start of a block ends a note whose number "Hit Note" no longer gives.
    void beginHitNotes(core::EventList* list);
    int32 hitNoteRoom() const;
    // A hit's note-on, `wait` samples after the hit's start (at once for 0 or less) at the velocity the
    // hit has risen to by then.
    void hitNoteOn(int32 frame, float velocity, int32 wait);
    void hitNoteOff(int32 frame);
    // A note that still waits goes out with its note-off when its hit ends, and is dropped when "Hit
    // Note" changes or the host suspends (sendWaiting false).
    void endHitNote(int32 frame, bool sendWaiting);
    struct NoteWait {
        bool waiting = false;
        float velocity = 0.0f;
        float level = 0.0f;  // the detector on the hit's first sample
        int32 wait = 0;
        int32 since = 0;        // samples from the start
        int32 startFrame = -1;  // in this block, -1 for one before
    };
    NoteWait noteWait;  // audio thread
    // A detected hit's velocity, for its note, is the highest the detector reaches within this many
    // samples (5 ms) of its crossing.
    int32 noteRiseSamples = 1;
    void raiseHitNote(float velocity);
    void followHitNote(int32 frame, float amplitude);
    void sendWaitingNote(int32 frame);

    std::unique_ptr<EditorLink> editorLink;
};
