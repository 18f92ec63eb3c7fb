/*
 * Lets a host written for VST 2.x drive a CLAP plug-in. The static entries in the AEffect find
 * their bridge through its object pointer and turn each call into calls on the ClapInstance. What
 * the plug-in pushed during a block or a flush is drained afterwards: MIDI goes straight to the
 * host, while gestures and values wait in a locked list for the thread that called open. A
 * successful open comes first and resume before any sound, since render gives silence until then.
 * After effClose the entries answer with zeros or silence.
 */
#include "tools/plughost/ClapEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/EditorWindow.h"

namespace plughost {

namespace {

// Longer text is cut: a 300-byte name arrives as its first 255 bytes and a terminator. A null
// pointer is skipped, so the opcodes need no test of their own.
void copyText(void* ptr, const std::string& text) {
    if (!ptr) return;
    // plughost hands 256-byte buffers.
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    std::memcpy(ptr, text.data(), n);
    static_cast<char*>(ptr)[n] = 0;
}

// The feature list ends with a null entry, and the list itself may be null, which counts as having
// no features.
bool hasFeature(const clap_plugin_descriptor& descriptor, const char* feature) {
    for (const char* const* f = descriptor.features; f && *f; ++f)
        if (std::strcmp(*f, feature) == 0) return true;
    return false;
}

// CLAP puts a main port at index 0, so the first entry is the only one worth testing.
bool mainPort(const std::vector<clap_audio_port_info>& ports) {
    return !ports.empty() && (ports[0].flags & CLAP_AUDIO_PORT_IS_MAIN);
}

}  // namespace

// The size test asks for more than five characters, so a bare ".clap" does not count. The
// comparison is case-sensitive.
bool isClapPath(const std::string& path) {
    return path.size() > 5 && path.compare(path.size() - 5, 5, ".clap") == 0;
}

// The plug-in is loaded before the AEffect is filled, because channel counts, flags and latency
// are read from it. The AEffect is a member of the returned object and is valid only as long as
// that object lives.
std::unique_ptr<ClapEffect> ClapEffect::open(const std::string& path, audioMasterCallback master, std::string* error) {
    std::unique_ptr<ClapEffect> bridge(new ClapEffect());
    bridge->clap = ClapInstance::load(path, error);
    if (!bridge->clap) return nullptr;
    bridge->host = master;
    // render and deliverSent compare against this id to decide whether they may restart the
    // plug-in or report parameter edits, so open belongs on the host's main thread.
    bridge->mainThread = std::this_thread::get_id();
    ClapInstance& clap = *bridge->clap;
    AEffect& e = bridge->aeffect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatchCall;
    e.process = processCall;
    e.setParameter = setParameterCall;
    e.getParameter = getParameterCall;
    e.processReplacing = replacingCall;
    e.numPrograms = 1;
    e.numParams = static_cast<int32>(clap.parameters().size());
    // A first port without the main flag counts as 0 channels here, and render then gives that
    // port silence instead of the host's buffers.
    e.numInputs = mainPort(clap.audioPorts(true)) ? static_cast<int32>(clap.audioPorts(true)[0].channel_count) : 0;
    e.numOutputs = mainPort(clap.audioPorts(false)) ? static_cast<int32>(clap.audioPorts(false)[0].channel_count) : 0;
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    if (clap.guiSupported(platform::windowSystem())) e.flags |= effFlagsHasEditor;
    if (hasFeature(clap.descriptor(), "instrument")) e.flags |= effFlagsIsSynth;
    e.ioRatio = 1.0f;
    // Each static entry gets its bridge back from this pointer. The bridge is on the heap and does
    // not move when the unique_ptr is handed on.
    e.object = bridge.get();
    e.initialDelay = static_cast<int32>(clap.latency());
    return bridge;
}

// Over a range of -60 to 12, a value of 0.5 gives -60 + 0.5 * 72 = -24. Values below 0 or above 1
// are clamped, so they land on the ends of the range.
double ClapEffect::plainOf(const clap_param_info& info, float normalized) {
    // Between two steps of a stepped parameter the plug-in truncates, as CLAP has it.
    return info.min_value + std::clamp(static_cast<double>(normalized), 0.0, 1.0) * (info.max_value - info.min_value);
}

// The inverse of plainOf: -24 in a range of -60 to 12 gives 36 / 72 = 0.5.
float ClapEffect::normalizedOf(const clap_param_info& info, double plain) {
    const double range = info.max_value - info.min_value;
    // Written as a negation so that a NaN range gives 0 as well as an empty one. Without it an
    // empty range would divide by zero.
    if (!(range > 0.0)) return 0.0f;
    return static_cast<float>(std::clamp((plain - info.min_value) / range, 0.0, 1.0));
}

void ClapEffect::splitText(const std::string& text, std::string& display, std::string& label) {
    // The whole text is the answer unless every test below passes, so the early returns need no
    // cleanup.
    display = text;
    label.clear();
    const std::size_t space = text.rfind(' ');
    if (space == std::string::npos || space == 0) return;
    const std::string number = text.substr(0, space);
    char* end = nullptr;
    // strtod tells where it stopped, and only a number reaching the end of the string counts.
    // "-6.0 dB" passes, while "1 2 dB" has "1 2" before its last space and stops after the 1, so
    // it stays whole.
    std::strtod(number.c_str(), &end);
    const std::string unit = text.substr(space + 1);
    // A unit has no digits: "36 C1" (a note and its name) is one display.
    if (end != number.c_str() + number.size() || unit.find_first_of("0123456789") != std::string::npos) return;
    display = number;
    label = unit;
}

// Without a callback the answer is 0, which the callers read as no time information, no headless
// parent and a connected pin.
intptr ClapEffect::master(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    return host ? host(&aeffect, opcode, index, value, ptr, opt) : 0;
}

// ---- The AEffect's entries.

intptr VST_CALL ClapEffect::dispatchCall(AEffect* e, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    return of(e)->dispatch(opcode, index, value, ptr, opt);
}

void VST_CALL ClapEffect::replacingCall(AEffect* e, float** inputs, float** outputs, int32 frames) {
    of(e)->render(inputs, outputs, frames);
}

void VST_CALL ClapEffect::processCall(AEffect* e, float** inputs, float** outputs, int32 frames) {
    // Adds to the outputs, as VST 2.x's process does: rendered aside, then summed.
    ClapEffect* self = of(e);
    const int32 channels = e->numOutputs;
    if (frames <= 0 || channels <= 0) return;
    // One block holds all channels end to end: with 64 frames, channel 1 starts at sample 64. The
    // zero fill also sizes it for this call.
    self->scratch.assign(static_cast<std::size_t>(frames) * channels, 0.0f);
    std::vector<float*> aside(static_cast<std::size_t>(channels));
    for (int32 c = 0; c < channels; ++c) aside[c] = self->scratch.data() + static_cast<std::size_t>(c) * frames;
    // A suspended plug-in renders silence here, so the sum below leaves the host's outputs
    // unchanged.
    self->render(inputs, aside.data(), frames);
    for (int32 c = 0; c < channels; ++c)
        for (int32 i = 0; i < frames; ++i) outputs[c][i] += aside[c][i];
}

void VST_CALL ClapEffect::setParameterCall(AEffect* e, int32 index, float value) {
    ClapEffect* self = of(e);
    if (!self->clap || index < 0 || index >= e->numParams) return;
    self->clap->setValue(static_cast<std::size_t>(index), plainOf(self->clap->parameters()[index], value));
    // While the plug-in is not processing, setValue flushes at once and the plug-in may push
    // events in answer. They are passed on now instead of waiting for a block.
    self->deliverSent();
}

// The value comes from ClapInstance::value, so a change still queued for the next block is already
// what the host reads back.
float VST_CALL ClapEffect::getParameterCall(AEffect* e, int32 index) {
    ClapEffect* self = of(e);
    double plain = 0.0;
    if (!self->clap || index < 0 || index >= e->numParams || !self->clap->value(static_cast<std::size_t>(index), plain))
        return 0.0f;
    return normalizedOf(self->clap->parameters()[index], plain);
}

intptr ClapEffect::dispatch(int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    if (!clap) return 0;
    const auto& params = clap->parameters();
    // The parameter opcodes test this before they index params. A bad index gives empty text for
    // the name, display and label, and 0 for the others.
    const bool validParam = index >= 0 && index < static_cast<int32>(params.size());
    switch (opcode) {
        case effClose:
            // Destroys the plug-in but not the bridge, which still belongs to the unique_ptr from
            // open. The test at the top of dispatch then turns later opcodes away.
            clap.reset();
            return 1;
        case effGetParamName:
            copyText(ptr, validParam ? params[index].name : "");
            return 1;
        case effGetParamDisplay:
        case effGetParamLabel: {
            // Display and label are two halves of one text, so both opcodes do the same split and
            // the opcode picks the half. A value that cannot be read leaves both empty.
            double plain = 0.0;
            std::string display, label;
            if (validParam && clap->value(static_cast<std::size_t>(index), plain))
                splitText(clap->text(static_cast<std::size_t>(index), plain), display, label);
            copyText(ptr, opcode == effGetParamDisplay ? display : label);
            return 1;
        }
        case effString2Parameter: {
            double plain = 0.0;
            if (!validParam || !ptr || !clap->textToValue(static_cast<std::size_t>(index), static_cast<char*>(ptr), plain))
                return 0;
            // The plug-in's own parser gives a plain value, which is set as it is, without a
            // detour through 0..1 and its float rounding.
            clap->setValue(static_cast<std::size_t>(index), plain);
            return 1;
        }
        case effCanBeAutomated: return validParam && (params[index].flags & CLAP_PARAM_IS_AUTOMATABLE) ? 1 : 0;
        case effSetSampleRate:
            sampleRate = opt;
            // CLAP fixes the rate and the largest block at activation, so a change while running
            // needs a new activation. A suspended plug-in gets the stored value at its next
            // resume.
            if (resumed) restart();
            return 0;
        case effSetBlockSize:
            blockSize = static_cast<int32>(value);
            if (resumed) restart();
            return 0;
        case effMainsChanged:
            if (value) return resume() ? 1 : 0;
            clap->deactivate();
            resumed = false;
            return 0;
        case effGetChunk:
            // The host receives a pointer into the chunk member, not a copy, so the data holds
            // only until the next effGetChunk rewrites it. The index, by which VST 2.x tells a
            // program from a bank, makes no difference: both get the whole state.
            if (!ptr || !clap->saveState(chunk) || chunk.empty()) return 0;
            *static_cast<void**>(ptr) = chunk.data();
            return static_cast<intptr>(chunk.size());
        case effSetChunk: {
            // value is the byte count and the end of the copied range is computed from it, so zero
            // and negative counts are refused.
            if (!ptr || value <= 0) return 0;
            const auto* bytes = static_cast<const std::uint8_t*>(ptr);
            return clap->loadState(std::vector<std::uint8_t>(bytes, bytes + value)) ? 1 : 0;
        }
        case effProcessEvents: {
            const auto* list = static_cast<const VstEvents*>(ptr);
            // A null list makes the loop end before its first round. Events of other types are
            // passed over.
            for (int32 i = 0; list && i < list->numEvents; ++i) {
                const VstEvent* event = list->events[i];
                if (!event || event->type != kVstMidiType) continue;
                const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
                const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(midi->midiData[0]),
                                               static_cast<std::uint8_t>(midi->midiData[1]),
                                               static_cast<std::uint8_t>(midi->midiData[2])};
                // A negative deltaFrames becomes 0, the block's start, since -5 cast to unsigned
                // would be a time far in the future. The events stay queued until the next render.
                clap->queueMidi(static_cast<std::uint32_t>(std::max<int32>(0, midi->deltaFrames)), bytes);
            }
            return 1;
        }
        case effEditGetRect: {
            if (!ptr || !(aeffect.flags & effFlagsHasEditor)) return 0;
            // The size is known once the editor is made: made for the question if it is not yet.
            const bool made = clap->guiCreated();
            std::uint32_t width = 0, height = 0;
            if (!made && !clap->guiCreate(platform::windowSystem())) return 0;
            const bool sized = clap->guiSize(width, height);
            // Only an editor made for this question is destroyed, whether or not its size could be
            // read. One the host already has open stays.
            if (!made) clap->guiDestroy();
            if (!sized) return 0;
            // The rectangle takes top, left, bottom, right, so the height comes before the width.
            // Its fields are 16-bit, hence the cap at 32767.
            rect = {0, 0, static_cast<int16>(std::min<std::uint32_t>(height, 32767)),
                    static_cast<int16>(std::min<std::uint32_t>(width, 32767))};
            *static_cast<ERect**>(ptr) = &rect;
            return 1;
        }
        case effEditOpen: return openEditor(ptr) ? 1 : 0;
        case effEditClose:
            clap->guiDestroy();
            return 1;
        case effEditIdle:
            // Timers and the main-thread callback run first, because both may push events or ask
            // for a flush, and deliverSent then collects the result in the same idle call.
            clap->runTimers();
            clap->serviceMainThread();
            deliverSent();
            // Needed although deliverSent ends with the same call: that one returns early when
            // nothing new was sent, while edits from a block on another thread may still be
            // pending.
            deliverParameterCalls();
            // The request is taken last, so the earlier tests leave it standing while blocks are
            // running.
            if (resumed && !clap->processing() && clap->takeRestartRequest()) restart();
            return 1;
        case effGetEffectName:
        case effGetProductString: copyText(ptr, clap->descriptor().name); return 1;
        case effGetVendorString: copyText(ptr, clap->descriptor().vendor ? clap->descriptor().vendor : ""); return 1;
        case effGetProgramName: copyText(ptr, ""); return 1;
        case effGetPlugCategory: return (aeffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategEffect;
        // The MIDI answers follow the note ports: at least one input port to receive, at least one
        // output port to send. Any other question gets 0.
        case effCanDo: {
            const char* text = static_cast<const char*>(ptr);
            if (!text) return 0;
            if (std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "receiveVstEvents") == 0)
                return clap->notePorts(true).empty() ? 0 : 1;
            if (std::strcmp(text, "sendVstMidiEvent") == 0 || std::strcmp(text, "sendVstEvents") == 0)
                return clap->notePorts(false).empty() ? 0 : 1;
            return 0;
        }
        case effGetVstVersion: return 2400;
        default: return 0;
    }
}

bool ClapEffect::resume() {
    if (resumed) return true;
    // A block size of 0 or less is raised to 1, as the largest block must hold at least one frame.
    if (!clap->activate(sampleRate, static_cast<std::uint32_t>(std::max<int32>(1, blockSize)))) return false;
    resumed = true;
    // The latency is read again because it may depend on the rate and block size just activated.
    aeffect.initialDelay = static_cast<int32>(clap->latency());
    return true;
}

// As a CLAP host does when asked: deactivate, activate, read the latency; a VST 2.x host learns of
// it as an ioChanged.
void ClapEffect::restart() {
    clap->deactivate();
    resumed = false;
    // If activation fails, the bridge stays suspended and the host hears nothing: render gives
    // silence until a later resume succeeds.
    if (!resume()) return;
    master(audioMasterIOChanged);
}

// Returns the transport member, refilled for each block, or null when the host gives no time,
// which CLAP plug-ins read as a host without a transport.
const clap_event_transport* ClapEffect::readTransport() {
    const auto* time = reinterpret_cast<const VstTimeInfo*>(
        master(audioMasterGetTime, 0, kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid));
    if (!time) return nullptr;
    // Cleared first, so a field the host does not vouch for in this block stays zero and unflagged
    // instead of keeping the last block's value.
    transport = clap_event_transport{};
    transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    if (time->flags & kVstTempoValid) {
        transport.flags |= CLAP_TRANSPORT_HAS_TEMPO;
        transport.tempo = time->tempo;
    }
    if (time->flags & kVstPpqPosValid) {
        transport.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
        // CLAP song positions are fixed-point integers, so the position is scaled by the factor
        // and rounded: a ppqPos of 1.5 becomes one and a half times the factor.
        transport.song_pos_beats = std::llround(time->ppqPos * CLAP_BEATTIME_FACTOR);
    }
    // samplePos carries no valid flag in VST 2.x, so only the rate is tested, which also keeps the
    // division from zero. At 44100, sample 88200 is 2 seconds.
    if (sampleRate > 0.0f) {
        transport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
        transport.song_pos_seconds = std::llround(time->samplePos / sampleRate * CLAP_SECTIME_FACTOR);
    }
    if (time->flags & kVstTimeSigValid) {
        transport.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
        transport.tsig_num = static_cast<std::uint16_t>(time->timeSigNumerator);
        transport.tsig_denom = static_cast<std::uint16_t>(time->timeSigDenominator);
    }
    if (time->flags & kVstTransportPlaying) transport.flags |= CLAP_TRANSPORT_IS_PLAYING;
    return &transport;
}

int ClapEffect::keyChannels() {
    if (!clap) return 0;
    // The search starts at port 1, as port 0 is the one that takes the host's channels.
    const std::vector<clap_audio_port_info>& ports = clap->audioPorts(true);
    for (std::size_t p = 1; p < ports.size(); ++p)
        if (!(ports[p].flags & CLAP_AUDIO_PORT_IS_MAIN)) return static_cast<int>(ports[p].channel_count);
    return 0;
}

// Replaces any earlier key and rewinds to its first sample. An empty list ends the routing, and
// the port gets silence again.
void ClapEffect::routeKey(std::vector<std::vector<float>> channels) {
    keyInput = std::move(channels);
    keyPosition = 0;
}

void ClapEffect::render(float** inputs, float** outputs, int32 frames) {
    if (frames <= 0) return;
    if (!clap || !resumed) {
        // The outputs are written even when suspended, as a replacing call must not leave old
        // samples in the host's buffers.
        for (int32 c = 0; c < aeffect.numOutputs; ++c) std::fill_n(outputs[c], frames, 0.0f);
        return;
    }
    // The main ports take the host's channels, the others silence. An input the host reports as not
    // connected goes as a null channel, which our plug-ins read as not connected.
    silence.assign(static_cast<std::size_t>(frames), 0.0f);
    // The key's part of this block, on the second input port, each channel of the port from the
    // routed channel of its number (the last one for a port wider than the key).
    keyBlock.assign(keyInput.size(), std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    // Samples past the key's end keep the zeros of the fill above. A key of 100 samples in blocks
    // of 64 copies 64, then 36, and the second block ends in 28 zeros.
    for (std::size_t c = 0; c < keyInput.size(); ++c)
        for (int32 k = 0; k < frames && keyPosition + static_cast<std::size_t>(k) < keyInput[c].size(); ++k)
            keyBlock[c][static_cast<std::size_t>(k)] = keyInput[c][keyPosition + static_cast<std::size_t>(k)];
    if (!keyInput.empty()) keyPosition += static_cast<std::size_t>(frames);
    // Builds one list of channel pointers per port, in port order, which is how
    // ClapInstance::process indexes them.
    auto channelsOf = [&](const std::vector<clap_audio_port_info>& ports, float** given, int32 count, bool input) {
        std::vector<std::vector<float*>> lists(ports.size());
        for (std::size_t p = 0; p < ports.size(); ++p)
            for (std::uint32_t c = 0; c < ports[p].channel_count; ++c) {
                float* channel = silence.data();
                // A mono key feeds both sides of a stereo port: for channel 1, min(1, 0) picks
                // channel 0 again.
                if (input && p == 1 && !keyBlock.empty()) channel = keyBlock[std::min<std::size_t>(c, keyBlock.size() - 1)].data();
                if (p == 0 && static_cast<int32>(c) < count) {
                    // audioMasterPinConnected answers 0 for a connected pin, so a host that does
                    // not know the question counts as connected. Channel 0 and the outputs are
                    // taken as connected without asking.
                    const bool connected = !input || c == 0 || master(audioMasterPinConnected, static_cast<int32>(c), 0) == 0;
                    channel = connected ? given[c] : nullptr;
                }
                lists[p].push_back(channel);
            }
        return lists;
    };
    auto ins = channelsOf(clap->audioPorts(true), inputs, aeffect.numInputs, true);
    auto outs = channelsOf(clap->audioPorts(false), outputs, aeffect.numOutputs, false);
    // These pointers are taken only when the lists are complete, since a growing list would move
    // its data. ins and outs must stay alive until process returns.
    std::vector<float* const*> inArrays, outArrays;
    for (auto& list : ins) inArrays.push_back(list.data());
    for (auto& list : outs) outArrays.push_back(list.data());
    clap->process(inArrays.data(), outArrays.data(), static_cast<std::uint32_t>(frames), readTransport());
    deliverSent();
    // A restart the block asked for happens after it, as a VST 2.x plug-in's ioChanged would.
    if (std::this_thread::get_id() == mainThread && clap->takeRestartRequest()) restart();
}

void ClapEffect::deliverSent() {
    const std::vector<ClapSent>& sent = clap->sent();
    if (sent.empty()) return;
    // Filled completely before any address is taken: the event list below points into this vector,
    // and further growth would move the events.
    std::vector<VstMidiEvent> midi;
    for (const ClapSent& s : sent) {
        if (s.kind != ClapSent::Kind::midi) continue;
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof event;
        event.deltaFrames = static_cast<int32>(s.time);
        for (int b = 0; b < 3; ++b) event.midiData[b] = static_cast<char>(s.bytes[b]);
        midi.push_back(event);
    }
    if (!midi.empty()) {
        // The pointers to the events follow the VstEvents header, so raw storage is sized for the
        // header and one pointer per event. The list and its events live only until the callback
        // returns, and a host that needs them longer must copy them.
        std::vector<std::uint8_t> storage(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = static_cast<int32>(midi.size());
        for (std::size_t i = 0; i < midi.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
        master(audioMasterProcessEvents, 0, 0, list);
    }
    {
        // The lock covers just the hand-over. This may be the audio thread while the main thread
        // is swapping the same list out.
        const std::lock_guard<std::mutex> lock(pendingLock);
        for (const ClapSent& s : sent)
            if (s.kind != ClapSent::Kind::midi) pending.push_back(s);
    }
    clap->clearSent();
    // On any other thread the edits stay in pending until effEditIdle fetches them.
    if (std::this_thread::get_id() == mainThread) deliverParameterCalls();
}

void ClapEffect::deliverParameterCalls() {
    std::vector<ClapSent> calls;
    {
        const std::lock_guard<std::mutex> lock(pendingLock);
        // Swapped out under the lock and worked through without it. A host that answers with
        // setParameter comes back here through deliverSent, and would lock the same mutex twice if
        // it were still held.
        calls.swap(pending);
    }
    for (const ClapSent& s : calls) {
        // Events carry the plug-in's parameter id, while the host counts by index. An id that is
        // not in the list gives -1 and its call is dropped.
        const int index = clap->parameterIndex(s.param);
        if (index < 0) continue;
        if (s.kind == ClapSent::Kind::begin) master(audioMasterBeginEdit, index);
        if (s.kind == ClapSent::Kind::end) master(audioMasterEndEdit, index);
        if (s.kind == ClapSent::Kind::value)
            master(audioMasterAutomate, index, 0, nullptr, normalizedOf(clap->parameters()[index], s.value));
    }
}

bool ClapEffect::openEditor(void* parent) {
    if (!parent) return false;
    // A host that offers a headless parent to VST 2.x plug-ins offers it to CLAP ones by its api name.
    const bool headless = master(audioMasterCanDo, 0, 0, const_cast<char*>(platform::kHeadlessParentCanDo)) == 1;
    const char* api = headless ? platform::kHeadlessParentApi : platform::windowSystem();
    // guiCreate refuses while an editor exists, so one left open is closed first.
    clap->guiDestroy();
    if (!clap->guiCreate(api)) return false;
    clap_window window{};
    window.api = api;
    // An X11 window is a number, so the parent's pointer value is itself the window id. The other
    // window systems pass a real handle through ptr.
    if (std::strcmp(api, CLAP_WINDOW_API_X11) == 0)
        window.x11 = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
    else
        window.ptr = parent;
    if (!clap->guiSetParent(window) || !clap->guiShow()) {
        // A half-opened editor is removed again, so that guiCreated does not report one and the
        // next attempt starts afresh.
        clap->guiDestroy();
        return false;
    }
    return true;
}

}  // namespace plughost
