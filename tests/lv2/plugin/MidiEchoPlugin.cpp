// A plug-in for the LV2 adapter's tests: it passes its audio through delayed by the latency it
// reports ("Latency", 0 to 64 frames), and sends every MIDI note it gets back out to the host,
// transposed up an octave, at the frame it came in. Its chunk is whatever bytes it was last given
// (at first a few of its own), of any size.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "host/AudioEffect.h"

namespace {

// The longest delay in frames. The ring in history has one slot more, 65, so that the sample just
// written and the one 64 frames older fit together.
constexpr int kMostDelay = 64;
constexpr int kMostNotes = 64;

class MidiEchoPlugin : public AudioEffectX {
public:
    explicit MidiEchoPlugin(audioMasterCallback master) : AudioEffectX(master, 1, 1) {
        setUniqueID(fourCharCode('M', 'E', 'c', 'h'));
        setNumInputs(1);
        setNumOutputs(1);
        canProcessReplacing();
        programsAreChunks();
        // Zeros make the first delayed frames silent instead of stray memory.
        std::memset(history, 0, sizeof history);
    }

    // The index is ignored as there is a single parameter. The value is clamped to 0 to 1 and
    // becomes whole frames, so 0.5 reports 32; ioChanged then lets the host know the latency
    // moved. The display and processReplacing round the same way, keeping the reported, shown and
    // applied delays equal.
    void setParameter(int32, float value) override {
        delayValue = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        setInitialDelay(static_cast<int32>(std::lround(delayValue * kMostDelay)));
        ioChanged();
    }
    float getParameter(int32) override { return delayValue; }
    void getParameterName(int32, char* text) override { copyHostString(text, "Latency", kVstMaxParamStrLen); }
    void getParameterLabel(int32, char* text) override { copyHostString(text, "smp", kVstMaxParamStrLen); }
    void getParameterDisplay(int32, char* text) override {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(std::lround(delayValue * kMostDelay)));
        copyHostString(text, buffer, kVstMaxParamStrLen);
    }
    bool getEffectName(char* name) override {
        copyHostString(name, "MidiEcho", kVstMaxEffectNameLen);
        return true;
    }
    int32 canDo(char* text) override {
        for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent"})
            if (std::strcmp(text, yes) == 0) return 1;
        return 0;
    }

    // The host gets a pointer into the plug-in's own vector, which the next setChunk may move or
    // overwrite.
    int32 getChunk(void** data, bool) override {
        *data = chunk.data();
        return static_cast<int32>(chunk.size());
    }
    int32 setChunk(void* data, int32 size, bool) override {
        // Null or empty data is refused and the earlier chunk stays.
        if (!data || size <= 0) return 0;
        chunk.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
        return 1;
    }

    int32 processEvents(VstEvents* list) override {
        // count carries on from earlier calls, so events gather until the next processReplacing;
        // beyond 64 they are dropped.
        for (int32 i = 0; i < list->numEvents && count < kMostNotes; ++i) {
            if (list->events[i]->type != kVstMidiType) continue;
            // Copied whole, which keeps the event's frame offset after the host's list is gone.
            notes[count] = *reinterpret_cast<VstMidiEvent*>(list->events[i]);
            // Twelve semitones up: note 60 goes out as 72.
            notes[count].midiData[1] = static_cast<char>(notes[count].midiData[1] + 12);
            pointers[count] = reinterpret_cast<VstEvent*>(&notes[count]);
            ++count;
        }
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, int32 frames) override {
        const int delay = static_cast<int>(std::lround(delayValue * kMostDelay));
        for (int32 i = 0; i < frames; ++i) {
            history[position] = inputs[0][i];
            // Looks delay slots back in the ring. At position 10 with a delay of 3, (10 + 65 - 3)
            // % 65 is slot 7; a delay of 0 gives the slot just written. The input is read before
            // the output is written, so both may be the same buffer.
            outputs[0][i] = history[(position + kMostDelay + 1 - delay) % (kMostDelay + 1)];
            position = (position + 1) % (kMostDelay + 1);
        }
        if (count == 0) return;
        // Laid out like VstEvents, whose own array is declared with room for just two pointers,
        // but with space for all 64.
        struct {
            int32 numEvents;
            intptr reserved;
            VstEvent* events[kMostNotes];
        } out{count, 0, {}};
        for (int i = 0; i < count; ++i) out.events[i] = pointers[i];
        callHost(audioMasterProcessEvents, 0, 0, &out);
        // Emptied once the host has been called, so no note goes out twice; notes is overwritten
        // from the start by the next events.
        count = 0;
    }

private:
    float delayValue = 0.0f;
    float history[kMostDelay + 1];
    int position = 0;
    VstMidiEvent notes[kMostNotes];
    VstEvent* pointers[kMostNotes];
    int count = 0;
    std::vector<unsigned char> chunk{'e', 'c', 'h', 'o'};
};

}  // namespace

// With nothrow, failed allocation gives the caller a null pointer instead of an exception.
AudioEffect* createEffectInstance(audioMasterCallback master) { return new (std::nothrow) MidiEchoPlugin(master); }
