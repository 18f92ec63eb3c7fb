// The nine sample slots of Drumlet2 with the paths they were filled from, the overviews the waveform
// view shows, and the hand-off of all of it to the audio thread.
//
// Files are decoded and overviews built into a slot of our own before the audio thread is kept out;
// while it is, only pointers and playback values change hands; the arrays they replace are released
// afterwards, when the audio thread can no longer read them. Playback values that a parameter change
// works out wait in a staging area until the audio side applies them (applyStagedPlayback).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "core/SpinLock.h"
#include "trigger/samples/SampleSettings.h"
#include "trigger/samples/SampleSlot.h"

class SampleSet {
public:
    static constexpr std::size_t kPathBytes = 256;  // a path of at most 255 bytes and its terminator

    // What the set needs of the side that plays it.
    class AudioSide {
    public:
        // Waits until the audio thread is outside its block and keeps it out until leaveAudio.
        virtual void enterAudio() = 0;
        virtual void leaveAudio() = 0;
        // Between the two: the voices stop before a slot they may play changes.
        virtual void stopVoices() = 0;

    protected:
        ~AudioSide() = default;
    };

    // settings and splits: the program's, which the set keeps up to date as samples come and go.
    SampleSet(AudioSide& audio, SampleSettings* settings, float* splits);
    SampleSet(const SampleSet&) = delete;
    SampleSet& operator=(const SampleSet&) = delete;

    // The set as the voices and the processing read it: slots 0 .. count() - 1 are the loaded
    // samples. For the audio thread only while it is not kept out.
    const SampleSlot* slotArray() const { return slots; }
    const std::atomic<int32>& countField() const { return sampleCount; }
    int32 count() const { return sampleCount.load(); }
    const SampleSlot& slot(int32 index) const { return slots[index < 0 || index >= kSlotCount ? 0 : index]; }
    const char* path(int32 index) const { return index < 0 || index >= kSlotCount ? "" : paths[index]; }
    SampleSettings settingsOf(int32 index) const;

    // Changes, on threads other than the audio thread. index: 0..8, at most count() (an append).
    // load returns false, and leaves an empty slot where it was, for a file that no reader takes;
    // on success pitch is the "Sample Pitch" that plays the file at its own rate.
    bool load(const char* path, int32 index, double hostRate, float& pitch);
    // The sample at index leaves, the later ones move down with their settings; false when there is
    // none at index. The voices stop either way.
    bool remove(int32 index);
    // The paths a program holds, loaded again from slot 0 on; files that have gone leave their slot
    // empty in its place and keep their path, for the next save. The stored settings stay.
    void setPaths(const char (&newPaths)[kSlotCount][kPathBytes]);
    void restore();

    // One of a slot's settings changed: it is stored, and the slot's playback values staged.
    enum class Setting { level, pitch, panorama };
    void changeSetting(int32 index, Setting which, float value);
    // Audio side, while the audio thread is kept out or is the caller.
    void applyStagedPlayback();

    // The waveform view. show asks for slot index to be shown; it is shown at once when no change
    // of the set is under way, otherwise by that change before it ends.
    void show(int32 index);
    void setDisplayedGain(float gain) { displayedGain.store(gain, std::memory_order_relaxed); }
    float getDisplayedGain() const { return displayedGain.load(std::memory_order_relaxed); }
    // For the thread that changes the samples: its own changes cannot release these meanwhile.
    const float* getDisplayedOverview(int channel) const {
        return channel == 0 || channel == 1 ? displayedOverview[channel].load(std::memory_order_acquire) : nullptr;
    }
    // For any other thread: the shown overviews copied (kOverviewFloats each); 0 when no sample is
    // shown, 1 for a mono sample (right is left alone), 2 for a stereo one.
    int copyDisplayedOverviews(float* left, float* right) const;

    // The playback gain of a "Sample Level" value.
    static float gainOf(float level);

private:
    // A change of the set: it waits for the other threads' changes and for the audio thread's block,
    // and lets go of both in the reverse order.
    class Change {
    public:
        explicit Change(SampleSet& set);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        SampleSet& set;
    };
    // Declared after the slots holding replaced arrays, so that it ends first: a copy that may have
    // found a replaced overview before the pointers changed is over before the arrays are released.
    struct OverviewReadersGone {
        const SampleSet& set;
        ~OverviewReadersGone() {
            set.displayLock.lock();
            set.displayLock.unlock();
        }
    };

    void stagePlayback(int32 index, const SampleSettings& settings);
    void storeSettings(int32 index, const SampleSettings& value);
    void setPath(int32 index, const char* text);
    void showOverviewsOf(int32 index);  // during a change
    void hideOverviews();               // during a change
    void flushShow();
    void showPending();  // holding setLock

    AudioSide& audio;
    SampleSettings* const settings;
    float* const splits;

    SampleSlot slots[kSlotCount];
    char paths[kSlotCount][kPathBytes] = {};
    std::atomic<int32> sampleCount{0};

    // Copies for the editor are made under displayLock; changes of the set hold setLock.
    SpinLock displayLock;
    SpinLock setLock;
    std::atomic<float*> displayedOverview[2] = {nullptr, nullptr};
    std::atomic<float> displayedGain{1.0f};
    std::atomic<bool> showPendingFlag{false};
    std::atomic<int32> shownSlot{0};

    // Playback values of a slot waiting for applyStagedPlayback; a bit per slot in stagedSlots.
    struct StagedPlayback {
        std::atomic<float> gain{1.0f};
        std::atomic<float> rateRatio{1.0f};
        std::atomic<float> panPosition{0.5f};
    };
    StagedPlayback stagedPlayback[kSlotCount];
    std::atomic<std::uint32_t> stagedSlots{0};
};
