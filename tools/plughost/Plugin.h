// A plug-in loaded from its file and driven as a DAW drives it, whatever its format: what the
// commands and the tests ask of it. PluginInstance hosts a VST 2.x library, Vst3Instance a VST 3 bundle.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SongPosition.h"
#include "core/Types.h"

namespace plughost {

// A MIDI message at its frame of a block: one the host delivers, or one the plug-in sent (frame 0
// for one sent outside processing).
struct SentMidi {
    int32 deltaFrames;
    std::uint8_t bytes[3];
};

// The song position the host reports, in 4/4. Advanced by the block length after each processed block
// while playing. Its fields may be set directly, as a relocation.
struct Transport {
    bool playing = true;
    double tempo = 120.0;
    double ppqPos = 0.0;
    double samplePos = 0.0;
    bool provideTime = true;  // false: the host reports no transport

    // Moves the song position (a relocation, or the start of a render), with the sample position
    // following at the current tempo.
    void locate(double ppq, double sampleRate) {
        ppqPos = ppq;
        samplePos = tempo > 0.0 ? ppq * 60.0 / tempo * sampleRate : 0.0;
    }

    // As a DAW does, the song position is worked out from the samples played since it was last set
    // (directly or by locate) or the tempo last changed, so that it does not drift over a long render.
    void advanceBy(int32 frames, double sampleRate) {
        if (ppqPos != advancedPpq || samplePos != advancedSamplePos || tempo != song.beatsPerMinute())
            song.anchor(ppqPos, samplePos, tempo);
        song.advance(frames, sampleRate);
        ppqPos = advancedPpq = song.quarters();
        samplePos = advancedSamplePos = song.samplePosition();
    }

    // The start of the bar the song position lies in, in quarter notes.
    double barStartPos() const {
        return ppqPos == advancedPpq ? song.barStartQuarters() : std::floor(ppqPos / 4.0) * 4.0;
    }

private:
    core::SongPosition song;
    double advancedPpq = 0.0, advancedSamplePos = 0.0;
};

// What the plug-in's editor told the host, in order: automation and the brackets around it.
struct EditCall {
    enum class Kind { automate, begin, end };
    Kind kind;
    int32 index;
    float value;
};

class Plugin {
public:
    // A VST 3 bundle (a NAME.vst3 folder, or a module file of that name) or a VST 2.x library; null
    // with a message on failure.
    static std::unique_ptr<Plugin> load(const std::string& path, std::string* error);
    virtual ~Plugin() = default;

    // What a host of the format sees of it, as "name: value" lines.
    virtual std::vector<std::pair<std::string, std::string>> describe() = 0;
    virtual std::string effectName() = 0;

    virtual int numParams() const = 0;
    virtual std::string paramName(int index) = 0;
    virtual std::string paramLabel(int index) = 0;
    virtual std::string paramDisplay(int index) = 0;
    // What a host shows of the present value: the display and its label ("2.40 kHz").
    virtual std::string paramText(int index);
    virtual float getParam(int index) = 0;
    virtual void setParam(int index, float value) = 0;
    // Index of the parameter with this name (or this number); -1 when there is none.
    int findParam(const std::string& nameOrIndex);

    virtual void setSampleRate(float rate) = 0;
    virtual void setBlockSize(int32 frames) = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;

    // The plug-in's state; a format with one state for all programs ignores program.
    virtual std::vector<std::uint8_t> getChunk(bool program) = 0;
    virtual bool setChunk(const std::vector<std::uint8_t>& bytes, bool program) = 0;

    // MIDI for the coming block, at its frames.
    virtual void sendMidi(const std::vector<SentMidi>& messages) = 0;
    // Processes one block; the transport advances afterwards.
    virtual void processReplacing(float** inputs, float** outputs, int32 frames) = 0;
    // The channels of the plug-in's key input (the other microphones, for Drumlet2), 0 for none; and
    // what it gets there from the next block on, block by block, silence after its end.
    virtual int keyInputChannels() { return 0; }
    virtual void routeKey(std::vector<std::vector<float>> channels) { (void)channels; }
    // The latency the plug-in reports now.
    virtual int32 latency() const = 0;

    virtual bool hasEditor() = 0;
    // The editor's size; false when the plug-in reports none.
    virtual bool editorSize(int& width, int& height) = 0;
    // parent: a window, or a platform::HeadlessParent when offerHeadlessParent is set.
    virtual bool openEditor(void* parent) = 0;
    virtual void idleEditor() = 0;
    virtual void closeEditor() = 0;

    // Host state the plug-in can ask for.
    Transport transport;
    float sampleRate = 44100.0f;
    int32 blockSize = 512;
    bool inputConnected[2] = {true, true};
    bool outputConnected[2] = {true, true};
    int32 processLevel = 0;  // 4: offline
    // Counted on each latency change the plug-in announces; latency() tells the new one.
    int ioChanges = 0;
    // What the plug-in sent, in order; whoever reads it clears it.
    std::vector<SentMidi> sentMidi;
    std::vector<EditCall> editCalls;
    // Set when the editor is opened on a platform::HeadlessParent instead of a window.
    bool offerHeadlessParent = false;
};

}  // namespace plughost
