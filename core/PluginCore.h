// A plug-in as its format adapters see it: parameters from one table, one process call, one state
// codec, the editor behind a small interface. A core knows no plug-in format; an adapter maps its
// host's calls onto these and nothing else.
#pragma once

#include <memory>

#include "core/Editor.h"
#include "core/HostLink.h"
#include "core/ParamTable.h"
#include "core/Process.h"
#include "core/Types.h"

namespace core {

// What every host is told of a plug-in, whatever its format.
struct PluginFacts {
    const char* name;     // effect and product name
    const char* vendor;
    int32 version;        // the vendor version number
    int32 uniqueId;       // four characters, as VST 2.x knows it
    const char* uri;      // LV2 and CLAP identifier
    bool transport;       // reads the host's transport
    int32 inputs;         // main input channels
    int32 outputs;
    int32 keyInputs;      // channels of the key input, 0 for none
    bool midiIn;
    bool midiOut;
    bool synth;           // makes sound from nothing (an instrument)
};

class PluginCore {
public:
    virtual ~PluginCore() = default;

    virtual const PluginFacts& facts() const = 0;

    // Parameters, as normalized values 0..1; the table says what each one is.
    virtual const ParamTable& parameterTable() const = 0;
    virtual ParamContext parameterContext() const = 0;
    virtual void setParameter(int32 index, float value) = 0;
    virtual float getParameter(int32 index) = 0;
    virtual float getParameterReal(int32 index) = 0;
    virtual float getParameterDefault(int32 index) = 0;
    // The table's display and label of the parameter's present value.
    virtual void parameterDisplay(int32 index, char* text);
    virtual void parameterLabel(int32 index, char* text);

    // Set-up and activation, never on the audio thread.
    virtual void setSampleRate(float rate) = 0;
    virtual void setBlockSize(int32 frames) = 0;
    virtual void activate() = 0;    // processing may follow
    virtual void deactivate() = 0;  // processing has stopped

    // The audio thread. Events the host delivers apart from the audio (VST 2.x) are taken by
    // receiveEvents before the block, the others come in the block. more: these continue the
    // events of the call before, for the same block (a long delivery passed in parts).
    virtual void receiveEvents(const EventList& events, bool more) { (void)events; (void)more; }
    virtual void process(const ProcessBlock& block) = 0;

    // Samples the output lags the input by; and what sounds on after the input stops.
    virtual int32 latency() const { return 0; }
    virtual int32 tailSamples() { return 0; }

    // The program chunk (the state every format keeps): its size and a pointer to the core's own
    // copy, valid until the next call; and loading one, every length checked: 1 when taken, 0 when
    // the bytes are not a chunk of this plug-in (nothing then changes). preset: the current program
    // alone rather than the bank, for a plug-in with several programs.
    virtual int32 saveState(void** data, bool preset) = 0;
    virtual int32 loadState(const void* data, int32 size, bool preset) = 0;

    // Programs.
    virtual int32 programCount() const { return 1; }
    virtual void setProgram(int32 program) { (void)program; }
    virtual void setProgramName(const char* name) { (void)name; }
    virtual void getProgramName(char* name) { name[0] = 0; }
    virtual bool getProgramNameIndexed(int32 index, char* text) { (void)index; (void)text; return false; }

    // Once, by the adapter, before the host sees the plug-in.
    void setHostLink(HostLink* link) { hostLink = link; }
    // The editor, given once by whoever puts core and editor together, and owned for the core's
    // life; null when there is none (memory ran out), and the plug-in works without a window.
    void setEditor(std::unique_ptr<Editor> made) { ownedEditor = std::move(made); }
    Editor* editor() const { return ownedEditor.get(); }

protected:
    HostLink* host() const { return hostLink; }

private:
    HostLink* hostLink = nullptr;
    std::unique_ptr<Editor> ownedEditor;
};

}  // namespace core
