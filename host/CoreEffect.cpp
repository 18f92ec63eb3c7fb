/*
 * Turns the calls of a VST 2.x host into calls on a plug-in core, and the core's requests back
 * into host calls. Both audio entry points meet in render, which wraps the host's buffers in a
 * ProcessBlock, adds the transport and runs the core. Incoming MIDI goes through processEvents;
 * outgoing MIDI, from a block or from the core's host link, leaves through sendToHost, which fills
 * the shared outMidi and outList.
 */
#include "host/CoreEffect.h"

#include <algorithm>

#include "platform/EditorWindow.h"

namespace {

// The core's editor in the shape a VST 2.x host drives: the rectangle it asks for and the calls it makes.
class EditorBridge final : public AEffEditor {
public:
    EditorBridge(AudioEffect* effect, core::Editor& editor) : AEffEditor(effect), editor(editor) {}

    // The host receives a pointer to the member rect, so it must outlive the call; each call fills
    // it anew from the editor's current size.
    bool getRect(ERect** out) override {
        if (!out) return false;
        const core::EditorSize size = editor.size();
        rect = {0, 0, static_cast<int16>(size.height), static_cast<int16>(size.width)};
        *out = &rect;
        return true;
    }
    bool open(void* ptr) override {
        AEffEditor::open(ptr);
        return editor.open(ptr);
    }
    void close() override {
        editor.close();
        AEffEditor::close();
    }
    void idle() override { editor.idle(); }

private:
    core::Editor& editor;
    ERect rect{0, 0, 0, 0};
};

}  // namespace

// The base reads the program and parameter counts through made before the member core takes it
// over, which works because bases are initialised before members.
CoreEffect::CoreEffect(audioMasterCallback audioMaster, std::unique_ptr<core::PluginCore> made)
    : AudioEffectX(audioMaster, made->programCount(), made->parameterTable().count), core(std::move(made)) {
    const core::PluginFacts& facts = core->facts();
    setUniqueID(facts.uniqueId);
    setNumInputs(facts.inputs);
    setNumOutputs(facts.outputs);
    setVersion(facts.version);
    if (facts.synth) isSynth();
    hasVu();
    canMono();
    canProcessReplacing();
    programsAreChunks();
    core->setHostLink(this);
    if (core::Editor* editor = core->editor()) {
        editor->setHost(this);
        setEditor(new (std::nothrow) EditorBridge(this, *editor));
    }
    // Wired once: the list's pointers keep naming the same outMidi slots, so sendToHost only has
    // to fill the slots and set the count.
    for (int32 i = 0; i < kMaxEventsOut; ++i) outList.events[i] = reinterpret_cast<VstEvent*>(&outMidi[i]);
}

// The editor goes before the core it shows.
CoreEffect::~CoreEffect() { setEditor(nullptr); }

void CoreEffect::getParameterName(int32 index, char* text) {
    const core::ParamTable& table = core->parameterTable();
    copyHostString(text, table.has(index) ? table[index].name : "-", kVstExtMaxParamStrLen);
}

void CoreEffect::setProgram(int32 program) {
    if (program < 0 || program >= numPrograms) return;
    // Set first, so that a host asking for the program while the core changes it gets the new
    // number.
    curProgram = program;
    core->setProgram(program);
}

bool CoreEffect::getProgramNameIndexed(int32, int32 index, char* text) { return core->getProgramNameIndexed(index, text); }

int32 CoreEffect::setChunk(void* data, int32 byteSize, bool isPreset) { return core->loadState(data, byteSize, isPreset); }

void CoreEffect::setSampleRate(float rate) {
    AudioEffectX::setSampleRate(rate);
    core->setSampleRate(rate);
}

void CoreEffect::setBlockSize(int32 size) {
    AudioEffectX::setBlockSize(size);
    core->setBlockSize(size);
}

void CoreEffect::resume() {
    wantEvents(1);
    core->activate();
}

bool CoreEffect::getEffectName(char* name) {
    copyHostString(name, core->facts().name, kVstMaxEffectNameLen);
    return true;
}

bool CoreEffect::getVendorString(char* text) {
    copyHostString(text, core->facts().vendor, kVstMaxVendorStrLen);
    return true;
}

bool CoreEffect::getProductString(char* text) {
    copyHostString(text, core->facts().name, kVstMaxProductStrLen);
    return true;
}

void CoreEffect::processReplacing(float** inputs, float** outputs, int32 sampleFrames) {
    render(inputs, outputs, sampleFrames, false);
}

void CoreEffect::process(float** inputs, float** outputs, int32 sampleFrames) {
    render(inputs, outputs, sampleFrames, true);
}

void CoreEffect::render(float** inputs, float** outputs, int32 frames, bool accumulate) {
    if (frames <= 0 || !outputs || !outputs[0]) return;
    const core::PluginFacts& facts = core->facts();
    // A pin the host has not connected reaches the core as a null channel.
    float* in[2] = {inputs ? inputs[0] : nullptr, nullptr};
    float* out[2] = {outputs[0], nullptr};
    // in[0] being set also proves that inputs is not null. The second pointer is read only once
    // the host says that pin is connected; otherwise the channel stays null.
    if (!facts.synth && in[0] && isInputConnected(1)) in[1] = inputs[1];
    if (isOutputConnected(1)) out[1] = outputs[1];
    core::ProcessBlock block;
    block.frames = frames;
    // The count is capped at the two entries of in: a core with 4 inputs gets 2 channels, one with
    // none gets 0. block.key keeps its default of no channels.
    block.main = {in, std::min<int32>(facts.inputs, 2)};
    block.output = {out, std::min<int32>(facts.outputs, 2)};
    block.accumulate = accumulate;
    core::EventList sent{eventsOut, 0, kMaxEventsOut};
    block.eventsOut = facts.midiOut ? &sent : nullptr;
    if (facts.transport) {
        // Cleared for each block, so a host that returns no time info leaves valid false instead
        // of the last block's position.
        transport = {};
        // The flags passed are only a request; those in the answer decide which fields hold. Tempo
        // and songPosition are copied either way and count only with their valid flags.
        if (const VstTimeInfo* time = getTimeInfo(kVstPpqPosValid | kVstTempoValid)) {
            transport.valid = true;
            transport.playing = (time->flags & kVstTransportPlaying) != 0;
            transport.tempoValid = (time->flags & kVstTempoValid) != 0;
            transport.tempo = time->tempo;
            transport.positionValid = (time->flags & kVstPpqPosValid) != 0;
            transport.songPosition = time->ppqPos;
            transport.samplePosition = time->samplePos;
        }
        block.transport = &transport;
    }
    core->process(block);
    if (sent.count > 0) sendToHost(sent);
}

// A delivery of 600 MIDI events reaches the core as parts of 256, 256 and 88, with more false for
// the first and true for the other two, so the core can tell a continuation from a new delivery.
int32 CoreEffect::processEvents(VstEvents* list) {
    // Passed on in parts, so that a delivery of any length reaches the core whole without a buffer
    // of its length.
    const int32 count = list ? list->numEvents : 0;
    core::EventList part{eventsIn, 0, kEventsAtOnce};
    bool more = false;
    for (int32 e = 0; e < count; ++e) {
        const VstEvent* event = list->events[e];
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        part.push(core::Event::midiMessage(midi->deltaFrames, static_cast<unsigned char>(midi->midiData[0]),
                                           static_cast<unsigned char>(midi->midiData[1]),
                                           static_cast<unsigned char>(midi->midiData[2])));
        if (part.count == part.capacity) {
            core->receiveEvents(part, more);
            part.count = 0;
            more = true;
        }
    }
    // An empty delivery is still passed on, once, with no events and more false. After exactly 256
    // events nothing is left and no empty part follows.
    if (part.count > 0 || !more) core->receiveEvents(part, more);
    return 1;
}

void CoreEffect::sendToHost(const core::EventList& list) {
    // The core's own sendEvents may bring a list longer than the slots; events past 512 are
    // dropped.
    const int32 count = std::min(list.count, kMaxEventsOut);
    for (int32 i = 0; i < count; ++i) {
        const core::Event& event = list.events[i];
        VstMidiEvent& midi = outMidi[i];
        midi = {};
        midi.type = kVstMidiType;
        midi.byteSize = sizeof(VstMidiEvent);
        midi.deltaFrames = event.frame;
        midi.flags = 1;  // kVstMidiEventIsRealtime: played, not from a sequence
        midi.midiData[0] = static_cast<char>(event.bytes[0]);
        midi.midiData[1] = static_cast<char>(event.bytes[1]);
        midi.midiData[2] = static_cast<char>(event.bytes[2]);
    }
    outList.numEvents = count;
    outList.reserved = 0;
    callHost(audioMasterProcessEvents, 0, 0, &outList);
}

// What a host answers audioMasterGetCurrentProcessLevel with: 0, it does not say; 2, the caller is
// its audio thread.
core::HostLink::Caller CoreEffect::caller() {
    switch (getCurrentProcessLevel()) {
        case 0: return Caller::unknown;
        case 2: return Caller::audio;
        default: return Caller::other;
    }
}

namespace {
// Asks through a zeroed buffer of its own, since the callback takes a writable pointer; a question
// is cut to 31 characters and stays terminated. Only the answer 1 counts as yes, so 0, -1 and a
// missing callback all mean no.
bool hostCanDo(AudioEffect& effect, const char* ask) {
    char text[32] = {};
    for (int i = 0; ask[i] && i < 31; ++i) text[i] = ask[i];
    audioMasterCallback master = effect.getAudioMaster();
    return master && master(effect.getAeffect(), audioMasterCanDo, 0, 0, text, 0.0f) == 1;
}
}  // namespace

bool CoreEffect::wantsLoopIdle() { return hostCanDo(*this, kLoopIdleCanDo); }

void CoreEffect::loopIdle() { callHost(audioMasterIdle); }

bool CoreEffect::givesHeadlessParent() { return hostCanDo(*this, platform::kHeadlessParentCanDo); }
