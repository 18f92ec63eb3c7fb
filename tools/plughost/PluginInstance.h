// A VST 2.x plug-in loaded from its file and driven as a DAW drives it. Shared by the command-line
// host and the tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/SongPosition.h"
#include "host/vst2.h"
#include "platform/SharedLibrary.h"

namespace plughost {

class ClapEffect;

// A call the plug-in made to the host, recorded for tests and for `editor --window`.
struct HostCall {
    int32 opcode;
    int32 index;
    intptr value;
    float opt;
};

// A MIDI message the plug-in sent through audioMasterProcessEvents, at its frame in the block it was
// sent with (0 for one sent outside processing).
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
    bool provideTime = true;  // false: audioMasterGetTime answers null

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

class PluginInstance {
public:
    // Loads the file, calls its entry and opens the plug-in; null with a message on failure. A .clap
    // file is driven through the same calls (ClapEffect).
    static std::unique_ptr<PluginInstance> load(const std::string& path, std::string* error);
    ~PluginInstance();
    // The CLAP plug-in behind the calls, null for a VST 2.x one.
    ClapEffect* clap() const { return clapEffect.get(); }

    AEffect* effect() const { return aeffect; }
    intptr dispatch(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f);

    int numParams() const { return aeffect->numParams; }
    std::string paramName(int index);
    std::string paramLabel(int index);
    std::string paramDisplay(int index);
    float getParam(int index);
    void setParam(int index, float value);
    // Index of the parameter with this name (or this number); -1 when there is none.
    int findParam(const std::string& nameOrIndex);

    std::string effectName();
    std::string vendorString();
    std::string productString();
    std::string programName();
    int32 vendorVersion();
    int32 canDo(const std::string& text);

    void setSampleRate(float rate);
    void setBlockSize(int32 frames);
    void resume();
    void suspend();

    std::vector<std::uint8_t> getChunk(bool program);
    bool setChunk(const std::vector<std::uint8_t>& bytes, bool program);

    // Processes one block; the transport advances afterwards.
    void processReplacing(float** inputs, float** outputs, int32 frames);
    void process(float** inputs, float** outputs, int32 frames);
    // Delivers MIDI events for the coming block.
    void sendEvents(const std::vector<VstMidiEvent>& events);

    // Host state the plug-in can ask for.
    Transport transport;
    float sampleRate = 44100.0f;
    int32 blockSize = 512;
    bool inputConnected[2] = {true, true};
    bool outputConnected[2] = {true, true};
    int32 processLevel = 0;
    bool wantsMidi = false;
    // Counted on each ioChanged, after which the latency (initialDelay) is read again.
    int ioChanges = 0;
    int32 latency() const { return aeffect ? std::max<int32>(0, aeffect->initialDelay) : 0; }
    std::vector<HostCall> hostCalls;  // automation and edit brackets, in order
    // What the plug-in sent, in order; whoever reads it clears it.
    std::vector<SentMidi> sentMidi;
    // Set when the editor is opened on a platform::HeadlessParent instead of a window.
    bool offerHeadlessParent = false;

    intptr answerHost(int32 opcode, int32 index, intptr value, void* ptr, float opt);

private:
    PluginInstance() = default;

    platform::SharedLibrary library;
    std::unique_ptr<ClapEffect> clapEffect;
    AEffect* aeffect = nullptr;
    VstTimeInfo timeInfo{};
};

}  // namespace plughost
