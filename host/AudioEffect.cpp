/*
 * Carries calls between a host that knows only the C structure AEffect and the C++ plug-in object
 * behind it. The constructor fills the structure with the free functions below and the object's
 * own address; they find the object again through that address and call the matching virtual
 * method. Opcodes reach AudioEffectX::dispatcher first, which hands those it does not know to
 * AudioEffect::dispatcher. Requests in the other direction go through callHost.
 */
#include "host/AudioEffect.h"

#include <cstring>

namespace {

// Gives null for a null structure or an unset object, and the callers then drop the call.
AudioEffect* objectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

intptr VST_CALL dispatchEffect(AEffect* e, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    AudioEffect* effect = objectOf(e);
    if (!effect) return 0;
    if (opcode == effClose) {
        // The host gives the plug-in object back: createEffectInstance made it for VSTPluginMain,
        // and this is where it ends.
        const std::unique_ptr<AudioEffect> closing(effect);
        // close() runs through this call while the derived object is still whole; closing deletes
        // the object on return. The AEffect is a member of that object, so e is dangling
        // afterwards and the host must not use it again.
        closing->dispatcher(opcode, index, value, ptr, opt);
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

void VST_CALL processEffect(AEffect* e, float** inputs, float** outputs, int32 frames) {
    if (AudioEffect* effect = objectOf(e)) effect->process(inputs, outputs, frames);
}

void VST_CALL processReplacingEffect(AEffect* e, float** inputs, float** outputs, int32 frames) {
    if (AudioEffect* effect = objectOf(e)) effect->processReplacing(inputs, outputs, frames);
}

void VST_CALL processDoubleReplacingEffect(AEffect* e, double** inputs, double** outputs, int32 frames) {
    if (AudioEffect* effect = objectOf(e)) effect->processDoubleReplacing(inputs, outputs, frames);
}

// The index is passed on as the host sent it, so an override has to check its range.
void VST_CALL setParameterEffect(AEffect* e, int32 index, float value) {
    if (AudioEffect* effect = objectOf(e)) effect->setParameter(index, value);
}

float VST_CALL getParameterEffect(AEffect* e, int32 index) {
    AudioEffect* effect = objectOf(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

}  // namespace

// The destination needs room + 1 bytes: with room 4, "Hello" becomes "Hell" and the zero goes into
// the fifth byte. A null source gives an empty string.
void copyHostString(char* destination, const char* source, int room) {
    if (!destination) return;
    int i = 0;
    if (source)
        for (; i < room && source[i]; ++i) destination[i] = source[i];
    destination[i] = 0;
}

// ---------------------------------------------------------------------------------------------
// AudioEffect

AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams)
    : numPrograms(numPrograms), numParams(numParams), audioMaster(audioMaster) {
    // Fields not set below start at zero. This matters for flags, which setFlag later changes bit
    // by bit.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processEffect;
    cEffect.setParameter = setParameterEffect;
    cEffect.getParameter = getParameterEffect;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Here this has the type AudioEffect*, the same type objectOf casts back to. A pointer to a
    // derived class could hold another address under multiple inheritance.
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    // Both replacing functions are filled in whatever the plug-in supports; canProcessReplacing
    // and canDoubleReplacing set the flags that tell the host whether to use them.
    cEffect.processReplacing = processReplacingEffect;
    cEffect.processDoubleReplacing = processDoubleReplacingEffect;
}

// The editor is destroyed here, after the derived plug-in's destructor has run, so an editor's
// destructor cannot rely on the plug-in's own members.
AudioEffect::~AudioEffect() = default;

void AudioEffect::setEditor(AEffEditor* newEditor) {
    // Deletes the previous editor, so the same pointer must not be passed twice. Null removes the
    // editor and clears the flag.
    editor.reset(newEditor);
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setFlag(int32 flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

intptr AudioEffect::callHost(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    // Without a callback every request answers 0, so the wrappers below need no test of their own.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// Pointers to text buffers are tested here because the handlers, the default ones included, write
// through them at once.
intptr AudioEffect::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 1;
        case effSetProgram:
            // The range is tested on the pointer-sized value, before the cast could wrap it into
            // range. With 16 programs, 15 is the last one accepted and 16 changes nothing.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<int32>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (ptr) setProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetProgramName:
            if (ptr) getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamDisplay:
            if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamName:
            if (ptr) getParameterName(index, static_cast<char*>(ptr));
            return 0;
        // The sample rate travels in opt, the block size in value.
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effSetBlockSize: setBlockSize(static_cast<int32>(value)); return 0;
        case effMainsChanged:
            // Any value but 0 switches the plug-in on.
            if (value)
                resume();
            else
                suspend();
            return 0;
        case effEditGetRect:
            if (!ptr) return 0;
            // Without an editor the host's pointer is cleared, so it does not go on reading an old
            // rectangle.
            if (editor) return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
            *static_cast<ERect**>(ptr) = nullptr;
            return 0;
        case effEditOpen: return editor && editor->open(ptr) ? 1 : 0;
        case effEditClose:
            if (editor) editor->close();
            return 0;
        case effEditIdle:
            if (editor) editor->idle();
            return 0;
        case effIdentify: return kEffectIdentify;
        // A non-zero index asks for the single preset. The answer is the chunk's size in bytes,
        // and its address goes through ptr.
        case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case effSetChunk:
            // Null is let through with size 0, so setChunk still gets to see an empty chunk and
            // decide on it.
            if (!ptr && value != 0) return 0;
            // Tested before the cast: where intptr has 64 bits, 0x80000000 would otherwise turn
            // into a negative size.
            if (value < 0 || value > 0x7fffffff) return 0;
            return setChunk(ptr, static_cast<int32>(value), index != 0);
        default: return 0;
    }
}

// The range was tested in dispatcher; a direct call stores whatever it is given.
void AudioEffect::setProgram(int32 program) { curProgram = program; }
void AudioEffect::setProgramName(char*) {}
// The text defaults write an empty string, so the host does not show what happened to be in its
// buffer.
void AudioEffect::getProgramName(char* name) { *name = 0; }
void AudioEffect::getParameterLabel(int32, char* label) { *label = 0; }
void AudioEffect::getParameterDisplay(int32, char* text) { *text = 0; }
void AudioEffect::getParameterName(int32, char* text) { *text = 0; }
int32 AudioEffect::getChunk(void**, bool) { return 0; }
int32 AudioEffect::setChunk(void*, int32, bool) { return 0; }
void AudioEffect::setParameter(int32, float) {}
float AudioEffect::getParameter(int32) { return 0.0f; }
void AudioEffect::process(float**, float**, int32) {}
void AudioEffect::processReplacing(float**, float**, int32) {}
void AudioEffect::processDoubleReplacing(double**, double**, int32) {}

void AudioEffect::setParameterAutomated(int32 index, float value) {
    // The value is set before the host is told, so a host that reads the parameter back during the
    // call gets the new one.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

int32 AudioEffect::getMasterVersion() {
    const intptr version = callHost(audioMasterVersion);
    // No callback and an answer of 0 both count as version 1.
    return version ? static_cast<int32>(version) : 1;
}

// The host answers 0 for a connected pin; a host that does not know the request answers 0 as well,
// which keeps the pin in use.
bool AudioEffect::isInputConnected(int32 input) { return callHost(audioMasterPinConnected, input, 0) == 0; }
// The value argument tells the directions apart: 0 asks about an input, 1 about an output. Without
// a callback the pin counts as connected too.
bool AudioEffect::isOutputConnected(int32 output) { return callHost(audioMasterPinConnected, output, 1) == 0; }

// ---------------------------------------------------------------------------------------------
// AudioEffectX

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, int32 numPrograms, int32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

// Yes-or-no answers become 1 or 0, and opcodes not listed go on to the base class, effClose among
// them.
intptr AudioEffectX::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    switch (opcode) {
        case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
        case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter: return ptr && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
        case effGetProgramNameIndexed:
            // The category comes in value and the program in index, hence the order of the
            // arguments.
            return ptr && getProgramNameIndexed(static_cast<int32>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
        case effGetInputProperties:
            return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetOutputProperties:
            return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effSetSpeakerArrangement:
            // Here value is itself a pointer, to the input arrangement, while ptr is the output's.
            // Neither is tested, so an override must expect null.
            return setSpeakerArrangement(reinterpret_cast<void*>(value), ptr) ? 1 : 0;
        case effSetBypass: return setBypass(value != 0) ? 1 : 0;
        case effGetEffectName: return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorString: return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetProductString: return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
        // The number goes back unchanged, so that an override can tell a firm no, -1, from 0 for
        // not known.
        case effCanDo: return ptr ? canDo(static_cast<char*>(ptr)) : 0;
        case effGetTailSize: return getTailSize();
        case effGetParameterProperties: return getParameterProperties(index, ptr) ? 1 : 0;
        case effGetVstVersion: return getVstVersion();
        // With no editor, or one that does not use the key, the answer 0 leaves the key to the
        // host.
        case effEditKeyDown: return editor && editor->onKeyDown(index, value, opt) ? 1 : 0;
        case effEditKeyUp: return editor && editor->onKeyUp(index, value, opt) ? 1 : 0;
        case effSetEditKnobMode: return editor && editor->setKnobMode(static_cast<int32>(value)) ? 1 : 0;
        case effBeginSetProgram: return beginSetProgram() ? 1 : 0;
        case effEndSetProgram: return endSetProgram() ? 1 : 0;
        case effStartProcess: return startProcess();
        case effStopProcess: return stopProcess();
        case effSetProcessPrecision: return setProcessPrecision(static_cast<int32>(value)) ? 1 : 0;
        case effGetNumMidiInputChannels: return getNumMidiInputChannels();
        case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

int32 AudioEffectX::processEvents(VstEvents*) { return 0; }
// The one yes-or-no default that says yes: parameters can be automated unless an override objects.
bool AudioEffectX::canParameterBeAutomated(int32) { return true; }
bool AudioEffectX::string2parameter(int32, char*) { return false; }
bool AudioEffectX::getProgramNameIndexed(int32, int32, char*) { return false; }
bool AudioEffectX::getInputProperties(int32, VstPinProperties*) { return false; }
bool AudioEffectX::getOutputProperties(int32, VstPinProperties*) { return false; }
int32 AudioEffectX::getPlugCategory() {
    // Follows the flag, so a plug-in that calls isSynth() need not override this.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}
bool AudioEffectX::setSpeakerArrangement(void*, void*) { return false; }
bool AudioEffectX::setBypass(bool) { return false; }
bool AudioEffectX::getEffectName(char*) { return false; }
bool AudioEffectX::getVendorString(char*) { return false; }
bool AudioEffectX::getProductString(char*) { return false; }
int32 AudioEffectX::getVendorVersion() { return 0; }
intptr AudioEffectX::vendorSpecific(int32, intptr, void*, float) { return 0; }
int32 AudioEffectX::canDo(char*) { return 0; }
int32 AudioEffectX::getTailSize() { return 0; }
bool AudioEffectX::getParameterProperties(int32, void*) { return false; }
int32 AudioEffectX::getVstVersion() { return kVstVersion; }
bool AudioEffectX::beginSetProgram() { return false; }
bool AudioEffectX::endSetProgram() { return false; }
int32 AudioEffectX::startProcess() { return 0; }
int32 AudioEffectX::stopProcess() { return 0; }
bool AudioEffectX::setProcessPrecision(int32) { return false; }
int32 AudioEffectX::getNumMidiInputChannels() { return 0; }
int32 AudioEffectX::getNumMidiOutputChannels() { return 0; }

// The filter travels in value; index is not used and stays 0.
bool AudioEffectX::wantEvents(int32 filter) { return callHost(audioMasterWantMidi, 0, filter) != 0; }

VstTimeInfo* AudioEffectX::getTimeInfo(int32 filter) {
    // An answer of 0, also the one given without a callback, becomes a null pointer, so callers
    // must test it. The structure belongs to the host and must not be freed.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

// False can mean a refusal, a host that does not know the request or no callback at all.
bool AudioEffectX::beginEdit(int32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(int32 index) { return callHost(audioMasterEndEdit, index) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }
// The width travels in index and the height in value.
bool AudioEffectX::sizeWindow(int32 width, int32 height) {
    return callHost(audioMasterSizeWindow, width, height) != 0;
}
bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
int32 AudioEffectX::getCurrentProcessLevel() {
    // Without a callback this is 0, the same as a host that does not know the request.
    return static_cast<int32>(callHost(audioMasterGetCurrentProcessLevel));
}
