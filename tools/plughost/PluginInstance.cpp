/*
 * Hosts one plug-in through the VST 2.x AEffect interface, whether it comes from a shared library
 * or is a CLAP plug-in that ClapEffect presents as an AEffect. Loading checks the file, obtains
 * the effect, stores the instance's address in it and opens it; from then on calls go out through
 * the dispatcher and the effect's function pointers. Calls from the plug-in come back through one
 * static callback, which finds the instance again and answers from its transport, sample rate,
 * block size and connection flags. What the plug-in announces or sends gathers in lists and
 * counters for the caller to read. Each processed block moves the transport, which the next time
 * query reports.
 */
#include "tools/plughost/PluginInstance.h"

#include "platform/EditorWindow.h"
#include "tools/plughost/PluginFile.h"
#include "tools/plughost/ClapEffect.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace plughost {

namespace {

// The instance being created: the plug-in may call the host from its entry, before the AEffect is
// known and before the host has stored itself in it.
thread_local PluginInstance* loadingInstance = nullptr;

// The effect's resvd1 field holds the instance once load has set it. Before that, or when the
// plug-in passes a null effect, the answer is loadingInstance, which is null outside the creation
// call and on other threads.
PluginInstance* instanceOf(AEffect* effect) {
    if (effect && effect->resvd1) return reinterpret_cast<PluginInstance*>(effect->resvd1);
    return loadingInstance;
}

// The version is answered before an instance is looked up, because plug-ins commonly ask for it
// from their entry, and a host that answers 0 there is often refused. Without an instance the
// other opcodes get 0, the usual answer for "not supported".
intptr VST_CALL hostCallback(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    if (opcode == audioMasterVersion) return kVstVersion;
    PluginInstance* instance = instanceOf(effect);
    return instance ? instance->answerHost(opcode, index, value, ptr, opt) : 0;
}

std::string textFrom(const char* buffer) { return std::string(buffer); }

}  // namespace

// Returns null on failure, with the reason in error where the caller gave one. On success the
// plug-in is open and knows the rate and block size but is not switched on: the caller still has
// to call resume. The raw instance pointer kept in the effect stays good when the unique_ptr is
// moved, as the object itself does not move.
std::unique_ptr<PluginInstance> PluginInstance::load(const std::string& path, std::string* error) {
    std::unique_ptr<PluginInstance> instance(new PluginInstance());
    // The loader would wait on a pipe for a writer; a name that is no file is left to its search.
    std::error_code failed;
    // status follows symbolic links, so a link to a regular file passes while a directory or a
    // device is refused.
    const auto status = std::filesystem::status(path, failed);
    if (!failed && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (error) *error = "cannot load " + path + ": not a regular file";
        return nullptr;
    }
    std::string message;
    // This has to come before the library is opened, since the system's loader maps the file and
    // may run code from it. A file that cannot be opened or is of an unknown kind passes, so that
    // the loader's own message is reported.
    if (!checkPluginFile(path, message)) {
        if (error) *error = "cannot load " + path + ": " + message;
        return nullptr;
    }
    AEffect* effect = nullptr;
    if (isClapPath(path)) {
        // Set only around the creating call, in which the plug-in may already call back. Cleared
        // straight after it, also on failure, so that later callbacks cannot reach a destroyed
        // instance this way.
        loadingInstance = instance.get();
        instance->clapEffect = ClapEffect::open(path, hostCallback, error);
        loadingInstance = nullptr;
        if (!instance->clapEffect) return nullptr;
        effect = instance->clapEffect->effect();
    } else {
        if (!instance->library.open(path, &message)) {
            if (error) *error = "cannot load " + path + ": " + message;
            return nullptr;
        }
        auto entry = reinterpret_cast<VstPluginMainProc>(instance->library.symbol("VSTPluginMain"));
        // Older VST 2.x libraries export their entry as main.
        if (!entry) entry = reinterpret_cast<VstPluginMainProc>(instance->library.symbol("main"));
        if (!entry) {
            if (error) *error = path + " exports neither VSTPluginMain nor main";
            return nullptr;
        }
        loadingInstance = instance.get();
        effect = entry(hostCallback);
        loadingInstance = nullptr;
    }
    // On this failure aeffect is still null, so the destructor sends nothing to an effect that was
    // never accepted.
    if (!effect || effect->magic != kEffectMagic) {
        if (error) *error = path + ": the entry returned no plug-in";
        return nullptr;
    }
    // Both links are needed before effOpen: dispatch goes through aeffect, and callbacks made
    // while opening find the instance through resvd1, loadingInstance being null again by now.
    effect->resvd1 = reinterpret_cast<intptr>(instance.get());
    instance->aeffect = effect;
    instance->dispatch(effOpen);
    // Sends the host's defaults, 44100 Hz and 512 frames, so that the plug-in and the host's
    // answers agree from the start.
    instance->setSampleRate(instance->sampleRate);
    instance->setBlockSize(instance->blockSize);
    return instance;
}

// Switches processing off before closing, the order a VST 2.x plug-in expects. effClose usually
// frees the AEffect, so the pointer must not be used after it.
PluginInstance::~PluginInstance() {
    if (aeffect) {
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        aeffect = nullptr;
    }
}

intptr PluginInstance::dispatch(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    return aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
}

// Runs inside the plug-in's call, often in the middle of one of this class's own dispatches, so
// the fields it reads must be up to date before the plug-in is called.
intptr PluginInstance::answerHost(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    switch (opcode) {
        case audioMasterAutomate:
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            // Each edit is kept twice: with its raw opcode and arguments, and in the form shared
            // by the plug-in formats. The parameter's value travels in opt, not in value.
            hostCalls.push_back({opcode, index, value, opt});
            editCalls.push_back({opcode == audioMasterAutomate    ? EditCall::Kind::automate
                                 : opcode == audioMasterBeginEdit ? EditCall::Kind::begin
                                                                  : EditCall::Kind::end,
                                 index, opt});
            return 0;
        // Zero while the entry is still running, as aeffect is not set until it has returned.
        case audioMasterCurrentId: return aeffect ? aeffect->uniqueID : 0;
        case audioMasterPinConnected: {
            // 0 answers "connected".
            if (index < 0 || index > 1) return 1;
            // value chooses the side: 0 asks about an input, anything else about an output. With
            // inputConnected[1] false, index 1 and value 0 give 1, "not connected"; so does an
            // index past the two pins the host has.
            const bool connected = value == 0 ? inputConnected[index] : outputConnected[index];
            return connected ? 0 : 1;
        }
        case audioMasterWantMidi: wantsMidi = true; return 1;
        case audioMasterGetTime: {
            if (!transport.provideTime) return 0;
            // The plug-in gets a pointer to this member, not a copy, so its contents last only
            // until the next time query. Fields without a valid flag stay zero.
            std::memset(&timeInfo, 0, sizeof timeInfo);
            timeInfo.samplePos = transport.samplePos;
            timeInfo.sampleRate = sampleRate;
            timeInfo.ppqPos = transport.ppqPos;
            timeInfo.tempo = transport.tempo;
            // In 4/4 a bar is four quarters long: at position 5.5 the bar starts at 4.0.
            timeInfo.barStartPos = transport.barStartPos();
            timeInfo.timeSigNumerator = 4;
            timeInfo.timeSigDenominator = 4;
            timeInfo.flags = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
            if (transport.playing) timeInfo.flags |= kVstTransportPlaying;
            return reinterpret_cast<intptr>(&timeInfo);
        }
        case audioMasterGetSampleRate: return static_cast<intptr>(sampleRate);
        case audioMasterGetBlockSize: return blockSize;
        case audioMasterGetCurrentProcessLevel: return processLevel;
        case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Morvane"); return 1;
        case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "plughost"); return 1;
        case audioMasterGetVendorVersion: return 1;
        case audioMasterCanDo: {
            const char* text = static_cast<const char*>(ptr);
            if (!text) return 0;
            for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
                                    "sendVstTimeInfo", "sizeWindow"})
                if (std::strcmp(text, yes) == 0) return 1;
            // The headless parent is admitted only when the caller has offered it; otherwise the
            // plug-in is told no, like for an unknown string.
            if (offerHeadlessParent && std::strcmp(text, platform::kHeadlessParentCanDo) == 0) return 1;
            return 0;
        }
        case audioMasterIOChanged: ++ioChanges; return 1;
        case audioMasterProcessEvents: {
            const auto* list = static_cast<const VstEvents*>(ptr);
            if (!list) return 0;
            for (int32 i = 0; i < list->numEvents; ++i) {
                const VstEvent* event = list->events[i];
                // Events of other types, such as SysEx, are skipped, as SentMidi has room for
                // three bytes only.
                if (!event || event->type != kVstMidiType) continue;
                const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
                SentMidi sent{midi->deltaFrames, {}};
                // The bytes are copied because the list belongs to the plug-in. Going through
                // uint8_t keeps a status byte such as 0x90 at 144 where char is signed.
                for (int b = 0; b < 3; ++b) sent.bytes[b] = static_cast<std::uint8_t>(midi->midiData[b]);
                sentMidi.push_back(sent);
            }
            return 1;
        }
        case audioMasterIdle:
        case audioMasterUpdateDisplay:
        case audioMasterSizeWindow: return 0;
        default: (void)opt; return 0;
    }
}

// The plug-in writes into the buffer without knowing its size. 256 bytes leave ample room beyond
// the few characters VST 2.x allows for a name, and the zero fill makes an unanswered call read as
// an empty string. The other text getters work the same way.
std::string PluginInstance::paramName(int index) {
    char buffer[256] = {};
    dispatch(effGetParamName, index, 0, buffer);
    return textFrom(buffer);
}

std::string PluginInstance::paramLabel(int index) {
    char buffer[256] = {};
    dispatch(effGetParamLabel, index, 0, buffer);
    return textFrom(buffer);
}

std::string PluginInstance::paramDisplay(int index) {
    char buffer[256] = {};
    dispatch(effGetParamDisplay, index, 0, buffer);
    return textFrom(buffer);
}

float PluginInstance::getParam(int index) { return aeffect->getParameter(aeffect, index); }
void PluginInstance::setParam(int index, float value) { aeffect->setParameter(aeffect, index, value); }

std::string PluginInstance::effectName() {
    char buffer[256] = {};
    dispatch(effGetEffectName, 0, 0, buffer);
    return textFrom(buffer);
}

std::string PluginInstance::vendorString() {
    char buffer[256] = {};
    dispatch(effGetVendorString, 0, 0, buffer);
    return textFrom(buffer);
}

std::string PluginInstance::productString() {
    char buffer[256] = {};
    dispatch(effGetProductString, 0, 0, buffer);
    return textFrom(buffer);
}

std::string PluginInstance::programName() {
    char buffer[256] = {};
    dispatch(effGetProgramName, 0, 0, buffer);
    return textFrom(buffer);
}

int32 PluginInstance::vendorVersion() { return static_cast<int32>(dispatch(effGetVendorVersion)); }

// The string is copied because the dispatcher takes a non-const pointer; the zero has to be added
// by hand, as the vector holds only the characters.
int32 PluginInstance::canDo(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return static_cast<int32>(dispatch(effCanDo, 0, 0, buffer.data()));
}

void PluginInstance::setSampleRate(float rate) {
    // Stored before the dispatch, so that a plug-in asking the host for the rate during the call
    // hears the new one. setBlockSize does the same, but passes its number in value instead of
    // opt.
    sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginInstance::setBlockSize(int32 frames) {
    blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void PluginInstance::resume() { dispatch(effMainsChanged, 0, 1); }
void PluginInstance::suspend() { dispatch(effMainsChanged, 0, 0); }

// The plug-in returns the size and points data at memory of its own, which is copied here, as it
// may be reused or freed later. Index 1 asks for the current program, 0 for the whole bank. No
// data or a size of zero or less gives an empty vector.
std::vector<std::uint8_t> PluginInstance::getChunk(bool program) {
    void* data = nullptr;
    const intptr size = dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

bool PluginInstance::setChunk(const std::vector<std::uint8_t>& bytes, bool program) {
    // The plug-in may keep reading the data during the call only; a copy keeps const data safe.
    std::vector<std::uint8_t> copy(bytes);
    // An empty chunk goes out as a null pointer with size 0. A nonzero answer counts as accepted.
    return dispatch(effSetChunk, program ? 1 : 0, static_cast<intptr>(copy.size()),
                    copy.empty() ? nullptr : copy.data()) != 0;
}

namespace {
// While stopped, the song position stays where it is, though blocks are still processed.
void advance(Transport& transport, int32 frames, float sampleRate) {
    if (!transport.playing) return;
    transport.advanceBy(frames, sampleRate);
}
}  // namespace

// Only the CLAP side has a key input; for a VST 2.x library this gives 0 and routeKey drops its
// channels.
int PluginInstance::keyInputChannels() { return clapEffect ? clapEffect->keyChannels() : 0; }

void PluginInstance::routeKey(std::vector<std::vector<float>> channels) {
    if (clapEffect) clapEffect->routeKey(std::move(channels));
}

void PluginInstance::processReplacing(float** inputs, float** outputs, int32 frames) {
    aeffect->processReplacing(aeffect, inputs, outputs, frames);
    // Advancing after the call lets time queries made during the block report its first frame. At
    // 120 BPM and 44100 Hz, 512 frames move the position by about 0.0232 quarters.
    advance(transport, frames, sampleRate);
}

// The older VST 2.x call, which adds to what the outputs hold where processReplacing overwrites
// it; the caller should clear them first if it wants the plug-in's sound alone.
void PluginInstance::process(float** inputs, float** outputs, int32 frames) {
    aeffect->process(aeffect, inputs, outputs, frames);
    advance(transport, frames, sampleRate);
}

void PluginInstance::sendMidi(const std::vector<SentMidi>& messages) {
    std::vector<VstMidiEvent> events(messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        VstMidiEvent& event = events[i];
        // Zeroes the fields not set below, including the fourth MIDI byte, which these three-byte
        // messages do not use.
        event = {};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = messages[i].deltaFrames;
        for (int b = 0; b < 3; ++b) event.midiData[b] = static_cast<char>(messages[i].bytes[b]);
    }
    sendEvents(events);
}

bool PluginInstance::editorSize(int& width, int& height) {
    ERect* rect = nullptr;
    // The rectangle belongs to the plug-in, which only hands out its address. width and height are
    // left untouched on failure.
    if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect) return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return true;
}

namespace {

// Reads the id from its highest byte down, with a question mark for bytes outside printable ASCII:
// 0x41426300 gives "ABc?".
std::string fourChars(int32 id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// Names come in the table's order, separated by spaces. A bit without an entry leaves no trace
// here, which is why describe also prints the number in hex.
std::string flagNames(int32 flags) {
    static const struct {
        int32 bit;
        const char* name;
    } names[] = {{effFlagsHasEditor, "editor"},       {effFlagsHasClip, "clip"},
                 {effFlagsHasVu, "vu"},               {effFlagsCanMono, "mono"},
                 {effFlagsCanReplacing, "replacing"}, {effFlagsProgramChunks, "chunks"},
                 {effFlagsIsSynth, "synth"},          {effFlagsNoSoundInStop, "nosoundinstop"},
                 {effFlagsCanDoubleReplacing, "double"}};
    std::string text;
    for (const auto& n : names)
        if (flags & n.bit) text += std::string(text.empty() ? "" : " ") + n.name;
    return text;
}

}  // namespace

// Asks the plug-in anew on each call, so the program name is the present one. For MIDI input only
// an answer of 1 counts as yes; both 0 (unknown) and -1 (no) print "no".
std::vector<std::pair<std::string, std::string>> PluginInstance::describe() {
    const AEffect* e = aeffect;
    char flags[32];
    std::snprintf(flags, sizeof flags, "0x%x ", static_cast<unsigned>(e->flags));
    return {
        {"name", effectName()},
        {"vendor", vendorString()},
        {"product", productString()},
        {"version", std::to_string(vendorVersion())},
        {"unique id", fourChars(e->uniqueID)},
        {"category", std::to_string(static_cast<int>(dispatch(effGetPlugCategory)))},
        {"inputs", std::to_string(e->numInputs)},
        {"outputs", std::to_string(e->numOutputs)},
        {"flags", flags + flagNames(e->flags)},
        {"programs", std::to_string(e->numPrograms)},
        {"program", programName()},
        {"tail", std::to_string(static_cast<int>(dispatch(effGetTailSize)))},
        {"midi input", canDo("receiveVstMidiEvent") == 1 ? "yes" : "no"},
    };
}

// With no events the plug-in is not called at all.
void PluginInstance::sendEvents(const std::vector<VstMidiEvent>& events) {
    if (events.empty()) return;
    // VstEvents is declared with room for two pointers; allocate as many as needed behind it.
    const size_t bytes = sizeof(VstEvents) + events.size() * sizeof(VstEvent*);
    std::vector<std::uint8_t> storage(bytes);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<int32>(events.size());
    list->reserved = 0;
    std::vector<VstMidiEvent> copies(events);
    // The list holds pointers into copies, so that vector must not grow or go away before the
    // dispatch returns. Pointing at copies also keeps the caller's const events out of the
    // plug-in's reach.
    for (size_t i = 0; i < copies.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&copies[i]);
    dispatch(effProcessEvents, 0, 0, list);
}

}  // namespace plughost
