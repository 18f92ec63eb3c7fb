// The VST 2.x adapter of a plug-in core: what a VST 2.x host asks of a plug-in, answered by the core,
// its parameter table and its editor. A plug-in's own VST 2.x entry adds only what differs between
// plug-ins here (the flags, canDo answers and category).
#pragma once

#include <memory>

#include "core/PluginCore.h"
#include "host/AudioEffect.h"

// A host that answers audioMasterCanDo with this is called with audioMasterIdle at every turn of an
// editor's mouse loop (a host that runs the editor apart from the plug-in it edits, and must pass on
// what the editor does while the button is held). Other hosts are not called: some answer
// audioMasterIdle by calling the editor's idle again.
constexpr const char* kLoopIdleCanDo = "MorvaneLoopIdle";

class CoreEffect : public AudioEffectX, private core::HostLink, private core::EditorHost {
public:
    CoreEffect(audioMasterCallback audioMaster, std::unique_ptr<core::PluginCore> core);
    ~CoreEffect() override;

    core::PluginCore& plugin() const { return *core; }

    void setParameter(int32 index, float value) override { core->setParameter(index, value); }
    float getParameter(int32 index) override { return core->getParameter(index); }
    void getParameterName(int32 index, char* text) override;
    void getParameterLabel(int32 index, char* label) override { core->parameterLabel(index, label); }
    void getParameterDisplay(int32 index, char* text) override { core->parameterDisplay(index, text); }

    void setProgram(int32 program) override;
    int32 getProgram() override { return curProgram; }
    void setProgramName(char* name) override { core->setProgramName(name); }
    void getProgramName(char* name) override { core->getProgramName(name); }
    bool getProgramNameIndexed(int32 category, int32 index, char* text) override;

    int32 getChunk(void** data, bool isPreset) override { return core->saveState(data, isPreset); }
    int32 setChunk(void* data, int32 byteSize, bool isPreset) override;

    void setSampleRate(float rate) override;
    void setBlockSize(int32 size) override;
    void suspend() override { core->deactivate(); }
    void resume() override;
    int32 getTailSize() override { return core->tailSamples(); }

    void processReplacing(float** inputs, float** outputs, int32 sampleFrames) override;
    void process(float** inputs, float** outputs, int32 sampleFrames) override;
    int32 processEvents(VstEvents* events) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32 getVendorVersion() override { return core->facts().version; }

private:
    void render(float** inputs, float** outputs, int32 frames, bool accumulate);
    void sendToHost(const core::EventList& list);

    // core::HostLink
    void latencyInForce(int32 samples) override { setInitialDelay(samples); }
    void latencyChanged() override { ioChanged(); }
    Caller caller() override;
    void parameterEdited(int32 index, float value) override { setParameterAutomated(index, value); }
    void beginEditing(int32 index) override { beginEdit(index); }
    void endEditing(int32 index) override { endEdit(index); }
    void sendEvents(const core::EventList& list) override { sendToHost(list); }
    void displayChanged() override { updateDisplay(); }
    // core::EditorHost
    void editParameter(int32 index, float value) override { setParameterAutomated(index, value); }
    bool wantsLoopIdle() override;
    void loopIdle() override;
    bool givesHeadlessParent() override;

    std::unique_ptr<core::PluginCore> core;

    // The events of a delivery, passed to the core in parts of this size; and the block's MIDI out.
    static constexpr int32 kEventsAtOnce = 256;
    core::Event eventsIn[kEventsAtOnce];
    static constexpr int32 kMaxEventsOut = 512;
    core::Event eventsOut[kMaxEventsOut];
    struct OutList {  // laid out as VstEvents, with room for the whole list
        int32 numEvents;
        intptr reserved;
        VstEvent* events[kMaxEventsOut];
    };
    OutList outList = {};
    VstMidiEvent outMidi[kMaxEventsOut] = {};
    core::Transport transport;
};
