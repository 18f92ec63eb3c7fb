// Plug-in side of the host interface: AudioEffect answers the basic opcodes, AudioEffectX the
// extended ones. A plug-in derives from AudioEffectX and overrides what it supports; every other
// request gets the answer a plug-in without that feature gives.
#pragma once

#include <memory>

#include "host/vst2.h"

// The editor points to its effect and the effect owns its editor, so one of the two has to be
// declared ahead.
class AudioEffect;

// Editor hooks. The view kit's AEffGUIEditor derives from this; a plug-in owns one editor for its life.
class AEffEditor {
public:
    // The effect is not owned here; it owns the editor and deletes it.
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    // Virtual because the effect deletes the editor through a pointer to this base class.
    virtual ~AEffEditor() = default;

    // Needs a valid pointer, which the dispatcher makes sure of, and clears it to say there is no
    // rectangle.
    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    // Stores the window although it answers false. An override can call this for the bookkeeping
    // and return its own result.
    virtual bool open(void* ptr) {
        systemWindow = ptr;
        return false;
    }
    // An override has to call this or clear systemWindow itself, or isOpen() goes on answering
    // true.
    virtual void close() { systemWindow = nullptr; }
    // The dispatcher does not ask whether a window is open before calling this, so an override
    // that needs one checks isOpen().
    virtual void idle() {}
    virtual bool onKeyDown(int32, intptr, float) { return false; }
    virtual bool onKeyUp(int32, intptr, float) { return false; }
    virtual bool setKnobMode(int32) { return false; }

    bool isOpen() const { return systemWindow != nullptr; }
    AudioEffect* getEffect() const { return effect; }
    void* getSystemWindow() const { return systemWindow; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};

// The AEffect the host works with is a member, and its object field points back here, so the
// object must stay at one address. The unique_ptr member rules out copies.
class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams);
    virtual ~AudioEffect();

    // The pointer is valid as long as the effect lives, which for a host ends with effClose.
    AEffect* getAeffect() { return &cEffect; }

    // Host to plug-in.
    virtual intptr dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt);
    virtual void open() {}
    // Called for effClose just before the object is deleted.
    virtual void close() {}
    virtual void setProgram(int32 program);
    virtual int32 getProgram() { return curProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(int32 index, char* label);
    virtual void getParameterDisplay(int32 index, char* text);
    virtual void getParameterName(int32 index, char* text);
    // An override must call this as well, or getSampleRate() keeps its old value; the same goes
    // for setBlockSize.
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32 size) { blockSize = size; }
    virtual void suspend() {}
    virtual void resume() {}
    // The host reads the memory after the call has returned, so an override hands out a buffer it
    // keeps, not a local one.
    virtual int32 getChunk(void** data, bool isPreset);
    // Data may be null when byteSize is 0. The memory is the host's, so an override copies what it
    // needs.
    virtual int32 setChunk(void* data, int32 byteSize, bool isPreset);
    virtual void setParameter(int32 index, float value);
    virtual float getParameter(int32 index);
    // By the VST convention process adds to what the outputs hold, while processReplacing
    // overwrites them.
    virtual void process(float** inputs, float** outputs, int32 sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, int32 sampleFrames);
    virtual void processDoubleReplacing(double** inputs, double** outputs, int32 sampleFrames);

    // Plug-in to host.
    virtual void setParameterAutomated(int32 index, float value);
    virtual int32 getMasterVersion();
    virtual bool isInputConnected(int32 input);
    virtual bool isOutputConnected(int32 output);

    float getSampleRate() const { return sampleRate; }
    int32 getBlockSize() const { return blockSize; }
    AEffEditor* getEditor() const { return editor.get(); }
    // Takes ownership: the editor lives as long as the effect.
    void setEditor(AEffEditor* newEditor);
    audioMasterCallback getAudioMaster() const { return audioMaster; }

protected:
    void setUniqueID(int32 id) { cEffect.uniqueID = id; }
    // These setters only write the structure; once the host has read it, ioChanged() is the way to
    // announce new counts or delay.
    void setNumInputs(int32 count) { cEffect.numInputs = count; }
    void setNumOutputs(int32 count) { cEffect.numOutputs = count; }
    void setInitialDelay(int32 delay) { cEffect.initialDelay = delay; }
    void setVersion(int32 version) { cEffect.version = version; }
    void setFlag(int32 flag, bool state);
    // Called without an argument the flag is set; false takes it away again.
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    intptr callHost(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f);

    // Rate and block size hold these values until the host sends its own.
    float sampleRate = 44100.0f;
    int32 blockSize = 1024;
    // The dispatcher checks program numbers against this copy, not against the one in cEffect.
    int32 numPrograms;
    int32 numParams;
    int32 curProgram = 0;
    std::unique_ptr<AEffEditor> editor;
    audioMasterCallback audioMaster;
    AEffect cEffect;
};

// Adds the extended opcodes on top of the basic ones; both dispatchers are virtual, so the host's
// single entry reaches this one first.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams);

    intptr dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) override;

    // Extended host-to-plug-in operations.
    virtual int32 processEvents(VstEvents* events);
    virtual bool canParameterBeAutomated(int32 index);
    // The text is the host's and is not null when it comes through the dispatcher.
    virtual bool string2parameter(int32 index, char* text);
    virtual bool getProgramNameIndexed(int32 category, int32 index, char* text);
    virtual bool getInputProperties(int32 index, VstPinProperties* properties);
    virtual bool getOutputProperties(int32 index, VstPinProperties* properties);
    virtual int32 getPlugCategory();
    virtual bool setSpeakerArrangement(void* input, void* output);
    virtual bool setBypass(bool onOff);
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32 getVendorVersion();
    virtual intptr vendorSpecific(int32 index, intptr value, void* ptr, float opt);
    virtual int32 canDo(char* text);
    virtual int32 getTailSize();
    virtual bool getParameterProperties(int32 index, void* properties);
    virtual int32 getVstVersion();
    virtual bool beginSetProgram();
    virtual bool endSetProgram();
    virtual int32 startProcess();
    virtual int32 stopProcess();
    virtual bool setProcessPrecision(int32 precision);
    virtual int32 getNumMidiInputChannels();
    virtual int32 getNumMidiOutputChannels();

    // Extended plug-in-to-host operations.
    virtual bool wantEvents(int32 filter = 1);
    // The result can be null and has to be tested on each call.
    virtual VstTimeInfo* getTimeInfo(int32 filter);
    // Call this before a run of setParameterAutomated calls and endEdit after it, with the same
    // index, so that the host can take one drag as one edit.
    virtual bool beginEdit(int32 index);
    virtual bool endEdit(int32 index);
    virtual bool ioChanged();
    virtual bool sizeWindow(int32 width, int32 height);
    virtual bool updateDisplay();
    virtual int32 getCurrentProcessLevel();
};

// Each plug-in library defines this; the entry point calls it once the host has answered.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

// Writes text into a host buffer of room characters plus the terminator, cutting what does not fit.
void copyHostString(char* destination, const char* source, int room);
