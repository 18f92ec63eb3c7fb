/*
 * Hosts one CLAP plug-in, from loading its library to activation, blocks, state, editor and
 * timers. Changes and MIDI wait in queued, sorted by time; a block or a flush moves its share into
 * delivered, which the plug-in reads through inSize and inGet. What the plug-in pushes lands in
 * sentEvents, for the caller to fetch and clear. Its requests for a restart, a callback or a flush
 * only set flags, which are acted on later. The order is load, activate, process, deactivate, and
 * the first block starts processing by itself.
 */
#include "tools/plughost/ClapInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace plughost {

namespace {

// The dialects plughost reads and sends.
constexpr std::uint32_t kHostDialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
// Room kept for what a block sends, so that a plug-in pushing events does not make the host allocate.
constexpr std::size_t kSentRoom = 4096;

// A velocity of 0.5 gives 63.5, which rounds to 64. The clamp keeps values outside 0..1 within a
// MIDI data byte.
std::uint8_t midiByte(double velocity) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(velocity * 127.0), 0L, 127L));
}

// Where a save goes, and the most bytes a single write call accepts.
struct WriteTarget {
    std::vector<std::uint8_t>* bytes;
    std::uint64_t piece;
};

// What a load reads from, how far it has come, and the most bytes a single read call hands out.
struct ReadSource {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at;
    std::uint64_t piece;
};

// A CLAP stream may take less than it is offered, and the plug-in must call again with the rest:
// with a piece of 4, ten bytes go as 4, 4 and 2.
std::int64_t CLAP_CALL streamWrite(const clap_ostream* stream, const void* buffer, std::uint64_t size) {
    auto* target = static_cast<WriteTarget*>(stream->ctx);
    const std::uint64_t n = std::min(size, target->piece);
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    target->bytes->insert(target->bytes->end(), from, from + n);
    return static_cast<std::int64_t>(n);
}

std::int64_t CLAP_CALL streamRead(const clap_istream* stream, void* buffer, std::uint64_t size) {
    auto* source = static_cast<ReadSource*>(stream->ctx);
    // Cannot wrap below zero, since each read moves the position by no more than what was left.
    const std::uint64_t left = source->bytes->size() - source->at;
    const std::uint64_t n = std::min({size, left, source->piece});
    // 0 is how a CLAP stream reports its end. It also keeps memcpy away from an empty vector's
    // data.
    if (n == 0) return 0;
    std::memcpy(buffer, source->bytes->data() + source->at, static_cast<std::size_t>(n));
    source->at += static_cast<std::size_t>(n);
    return static_cast<std::int64_t>(n);
}

}  // namespace

ClapInstance::ClapInstance() : mainThread(std::this_thread::get_id()) {
    host.clap_version = kClapVersion;
    // The static callbacks get back to this object through host_data, and through the ctx of the
    // two event lists. Its address must therefore not change, which load ensures by making it on
    // the heap.
    host.host_data = this;
    host.name = "plughost";
    host.vendor = "Morvane";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = hostExtension;
    host.request_restart = hostRequestRestart;
    host.request_process = hostRequestProcess;
    host.request_callback = hostRequestCallback;
    inList = {this, inSize, inGet};
    outList = {this, outPush};
    sentEvents.reserve(kSentRoom);
}

// Each early return drops the half-built instance, and the destructor undoes just the steps that
// were reached, going by the pointers and flags set here. The flags must therefore be set right
// after the call they stand for.
std::unique_ptr<ClapInstance> ClapInstance::load(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return nullptr;
    };
    std::unique_ptr<ClapInstance> instance(new ClapInstance());
    std::string message;
    if (!instance->library.open(path, &message)) return fail("cannot load " + path + ": " + message);
    instance->entry = static_cast<const clap_plugin_entry*>(instance->library.symbol("clap_entry"));
    if (!instance->entry) return fail(path + " exports no clap_entry");
    // The version is tested before the function pointers, as the entry's layout is known only for
    // a compatible one.
    if (!clapVersionIsCompatible(instance->entry->clap_version) || !instance->entry->init ||
        !instance->entry->get_factory)
        return fail(path + ": the entry is of an unknown CLAP version");
    std::error_code failed;
    // CLAP hands the plug-in its own path so that it can find its resources, hence an absolute
    // one. If it cannot be worked out, the path goes in as given.
    const std::string absolute = std::filesystem::absolute(path, failed).string();
    if (!instance->entry->init(failed ? path.c_str() : absolute.c_str())) return fail(path + ": the entry's init failed");
    instance->entryInitialized = true;
    const auto* factory =
        static_cast<const clap_plugin_factory*>(instance->entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || !factory->get_plugin_count || factory->get_plugin_count(factory) == 0)
        return fail(path + " holds no plug-in");
    // A file may hold several plug-ins; the first one is used.
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
    // The id is needed to create the plug-in, and printClapInfo prints the id and name without
    // testing them.
    if (!descriptor || !clapVersionIsCompatible(descriptor->clap_version) || !descriptor->id || !descriptor->id[0] ||
        !descriptor->name || !descriptor->name[0])
        return fail(path + ": the plug-in's descriptor is unusable");
    instance->plugin = factory->create_plugin(factory, &instance->host, descriptor->id);
    if (!instance->plugin) return fail(path + ": the factory made no plug-in");
    if (!instance->plugin->init(instance->plugin)) return fail(path + ": the plug-in's init failed");
    instance->pluginInitialized = true;
    // CLAP allows this question only from the plug-in's init onwards. A missing extension stays
    // null, and the methods that use it test for that.
    auto find = [&](const char* id) { return instance->plugin->get_extension(instance->plugin, id); };
    instance->pluginParams = static_cast<const clap_plugin_params*>(find(CLAP_EXT_PARAMS));
    instance->pluginState = static_cast<const clap_plugin_state*>(find(CLAP_EXT_STATE));
    instance->pluginLatency = static_cast<const clap_plugin_latency*>(find(CLAP_EXT_LATENCY));
    instance->pluginGui = static_cast<const clap_plugin_gui*>(find(CLAP_EXT_GUI));
    instance->pluginTimers = static_cast<const clap_plugin_timer_support*>(find(CLAP_EXT_TIMER_SUPPORT));
    instance->readPorts();
    instance->readParameters();
    return instance;
}

ClapInstance::~ClapInstance() {
    if (plugin) {
        // Taken down in the reverse of the way up: editor, processing, activation, then the
        // plug-in, and its entry last.
        if (guiMade) guiDestroy();
        if (started) stopProcessing();
        if (activated) deactivate();
        // A plug-in whose init failed is destroyed all the same.
        plugin->destroy(plugin);
    }
    // deinit answers only an init that succeeded.
    if (entryInitialized) entry->deinit();
}

// Starts from empty lists because rescans come here too. Block buffers are sized from these lists,
// so the rescan callbacks run this only while the plug-in is inactive. A port the plug-in fails to
// describe is left out.
void ClapInstance::readPorts() {
    audioIn.clear();
    audioOut.clear();
    noteIn.clear();
    noteOut.clear();
    if (auto* ports = static_cast<const clap_plugin_audio_ports*>(extension(CLAP_EXT_AUDIO_PORTS))) {
        for (bool input : {true, false}) {
            auto& list = input ? audioIn : audioOut;
            const std::uint32_t count = ports->count(plugin, input);
            for (std::uint32_t i = 0; i < count; ++i) {
                clap_audio_port_info info{};
                if (ports->get(plugin, i, input, &info)) list.push_back(info);
            }
        }
    }
    if (auto* ports = static_cast<const clap_plugin_note_ports*>(extension(CLAP_EXT_NOTE_PORTS))) {
        for (bool input : {true, false}) {
            auto& list = input ? noteIn : noteOut;
            const std::uint32_t count = ports->count(plugin, input);
            for (std::uint32_t i = 0; i < count; ++i) {
                clap_note_port_info info{};
                if (ports->get(plugin, i, input, &info)) list.push_back(info);
            }
        }
    }
}

// A place in this list is the parameter index used by the other methods and by ClapEffect, while
// events carry the plug-in's own id.
void ClapInstance::readParameters() {
    params.clear();
    if (!pluginParams) return;
    const std::uint32_t count = pluginParams->count(plugin);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info info{};
        if (pluginParams->get_info(plugin, i, &info)) params.push_back(info);
    }
}

int ClapInstance::parameterIndex(clap_id id) const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == id) return static_cast<int>(i);
    return -1;
}

bool ClapInstance::value(std::size_t index, double& plain) const {
    if (index >= params.size() || !pluginParams) return false;
    // A change still queued for the next block is the value the host knows.
    for (auto e = queued.rbegin(); e != queued.rend(); ++e)
        if (e->header.type == CLAP_EVENT_PARAM_VALUE && e->param.param_id == params[index].id) {
            // The search runs from the back, so the latest change wins: with 0.2 queued for time 0
            // and 0.7 for time 10, the answer is 0.7.
            plain = e->param.value;
            return true;
        }
    return pluginParams->get_value(plugin, params[index].id, &plain);
}

std::string ClapInstance::text(std::size_t index, double plain) const {
    char buffer[CLAP_NAME_SIZE] = {};
    if (index >= params.size() || !pluginParams ||
        !pluginParams->value_to_text(plugin, params[index].id, plain, buffer, sizeof buffer))
        return std::string();
    // The terminator is forced, so the string ends inside the buffer even if the plug-in filled it
    // completely.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

bool ClapInstance::textToValue(std::size_t index, const std::string& text, double& plain) const {
    return index < params.size() && pluginParams &&
           pluginParams->text_to_value(plugin, params[index].id, text.c_str(), &plain);
}

void ClapInstance::setValue(std::size_t index, double plain, std::uint32_t time) {
    if (index >= params.size()) return;
    QueuedEvent event{};
    event.param.header = {sizeof(clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param.param_id = params[index].id;
    // The cookie is the plug-in's own pointer from the parameter's info, handed back so that it
    // can find the parameter without a search.
    event.param.cookie = params[index].cookie;
    // -1 is CLAP's wildcard: the change is for the parameter as a whole, not for one note, port,
    // channel or key.
    event.param.note_id = -1;
    event.param.port_index = event.param.channel = event.param.key = -1;
    event.param.value = plain;
    queue(event);
    // Not processing: the host flushes the change at once, as it would from its own control.
    if (!started) flushParameters();
}

void ClapInstance::flushParameters() {
    if (!pluginParams) return;
    // process holds the same lock. Both fill delivered, and CLAP forbids a flush while a block
    // runs.
    const std::lock_guard<std::mutex> lock(processLock);
    // The parameter changes go; MIDI waits for the next block.
    delivered.clear();
    std::vector<QueuedEvent> rest;
    // Both halves keep their order, so what remains in the queue is still sorted by time.
    for (const QueuedEvent& e : queued) (e.header.type == CLAP_EVENT_PARAM_VALUE ? delivered : rest).push_back(e);
    queued.swap(rest);
    // Called even with no change to deliver, because a plug-in that asked for a flush may want to
    // push changes of its own.
    pluginParams->flush(plugin, &inList, &outList);
    delivered.clear();
}

void ClapInstance::queue(const QueuedEvent& event) {
    // In time order; of equal times, the order they came in.
    auto at = std::upper_bound(queued.begin(), queued.end(), event.header.time,
                               [](std::uint32_t time, const QueuedEvent& e) { return time < e.header.time; });
    // With events at 0, 10 and 20, a new one for 10 goes between 10 and 20. process relies on this
    // order when it splits the queue with a binary search.
    queued.insert(at, event);
}

void ClapInstance::queueMidi(std::uint32_t time, const std::uint8_t bytes[3]) {
    // The high half of the status byte is the kind of message, the low half the channel.
    const int status = bytes[0] & 0xF0;
    // Only notes change form, and only if the first note input prefers CLAP's own events.
    // Controllers, pitch bend and the rest go as raw MIDI either way.
    const bool asNote = !noteIn.empty() && noteIn[0].preferred_dialect == CLAP_NOTE_DIALECT_CLAP &&
                        (status == 0x80 || status == 0x90);
    QueuedEvent event{};
    if (asNote) {
        // MIDI treats a note on with velocity 0 as a note off: the bytes 90 3C 00 become a
        // NOTE_OFF for key 60.
        const bool on = status == 0x90 && bytes[2] > 0;
        event.note.header = {sizeof(clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID,
                             on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, 0};
        event.note.note_id = -1;
        event.note.port_index = 0;
        event.note.channel = static_cast<std::int16_t>(bytes[0] & 0x0F);
        event.note.key = static_cast<std::int16_t>(bytes[1] & 0x7F);
        // Scales 0..127 to CLAP's 0..1: a velocity of 64 becomes about 0.504.
        event.note.velocity = (bytes[2] & 0x7F) / 127.0;
    } else {
        event.midi.header = {sizeof(clap_event_midi), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        event.midi.port_index = 0;
        std::memcpy(event.midi.data, bytes, 3);
    }
    queue(event);
}

bool ClapInstance::saveState(std::vector<std::uint8_t>& bytes) const {
    bytes.clear();
    if (!pluginState) return false;
    // A piece of 0 is raised to 1, as a stream that accepts nothing would never get on.
    WriteTarget target{&bytes, std::max<std::uint64_t>(1, streamPiece)};
    const clap_ostream stream{&target, streamWrite};
    // A save that fails midway may leave part of the state in bytes, so the result counts, not the
    // size.
    return pluginState->save(plugin, &stream);
}

bool ClapInstance::loadState(const std::vector<std::uint8_t>& bytes) const {
    if (!pluginState) return false;
    // The source points at the caller's bytes without copying them. It lives on the stack, so the
    // stream is good for this one call.
    ReadSource source{&bytes, 0, std::max<std::uint64_t>(1, streamPiece)};
    const clap_istream stream{&source, streamRead};
    return pluginState->load(plugin, &stream);
}

bool ClapInstance::activate(double sampleRate, std::uint32_t maxFrames) {
    // An active plug-in keeps its earlier rate and block size. New ones need a deactivate first,
    // as ClapEffect::restart does.
    if (activated) return true;
    activated = plugin->activate(plugin, sampleRate, 1, maxFrames);
    return activated;
}

void ClapInstance::deactivate() {
    // CLAP requires processing to have stopped before a plug-in is deactivated.
    if (started) stopProcessing();
    if (!activated) return;
    plugin->deactivate(plugin);
    activated = false;
}

std::uint32_t ClapInstance::latency() const { return pluginLatency ? pluginLatency->get(plugin) : 0; }

clap_process_status ClapInstance::process(float* const* const* inputs, float* const* const* outputs,
                                          std::uint32_t frames, const clap_event_transport* transport) {
    if (!activated) return CLAP_PROCESS_ERROR;
    const std::lock_guard<std::mutex> lock(processLock);
    if (!started) {
        // start_processing belongs to the audio thread in CLAP, so it waits for the first block
        // instead of being part of activate. If the plug-in refuses, the queue stays untouched for
        // the next attempt.
        if (!plugin->start_processing(plugin)) return CLAP_PROCESS_ERROR;
        started = true;
    }
    // Built anew for each block, so the fields not set here start from zero. The 64-bit pointers
    // stay null, as the samples are 32-bit.
    inBuffers.assign(audioIn.size(), clap_audio_buffer{});
    for (std::size_t p = 0; p < audioIn.size(); ++p) {
        // The caller must give one channel array per port, in the order of audioIn, and likewise
        // for audioOut.
        inBuffers[p].data32 = const_cast<float**>(inputs[p]);
        inBuffers[p].channel_count = audioIn[p].channel_count;
    }
    outBuffers.assign(audioOut.size(), clap_audio_buffer{});
    for (std::size_t p = 0; p < audioOut.size(); ++p) {
        outBuffers[p].data32 = const_cast<float**>(outputs[p]);
        outBuffers[p].channel_count = audioOut[p].channel_count;
    }
    // What falls beyond this block waits for the next.
    delivered.clear();
    // An event belongs to this block if its time is below frames. With 64 frames, one at 63 goes
    // now, while one at 64 stays and becomes time 0 of the next block.
    auto split = std::lower_bound(queued.begin(), queued.end(), frames,
                                  [](const QueuedEvent& e, std::uint32_t time) { return e.header.time < time; });
    delivered.assign(queued.begin(), split);
    queued.erase(queued.begin(), split);
    for (QueuedEvent& e : queued) e.header.time -= frames;

    clap_process block{};
    block.steady_time = steadyTime;
    block.frames_count = frames;
    block.transport = transport;
    block.audio_inputs = inBuffers.data();
    block.audio_outputs = outBuffers.data();
    block.audio_inputs_count = static_cast<std::uint32_t>(inBuffers.size());
    block.audio_outputs_count = static_cast<std::uint32_t>(outBuffers.size());
    block.in_events = &inList;
    block.out_events = &outList;
    const clap_process_status status = plugin->process(plugin, &block);
    steadyTime += frames;
    // inGet hands out pointers into delivered, so it is emptied only when the plug-in has
    // returned.
    delivered.clear();
    return status;
}

void ClapInstance::stopProcessing() {
    if (!started) return;
    plugin->stop_processing(plugin);
    started = false;
}

void ClapInstance::serviceMainThread() {
    // The flag is read and cleared in one step before the call, so a request made inside
    // on_main_thread is kept for the next round.
    if (callbackWanted.exchange(false)) plugin->on_main_thread(plugin);
    // While blocks run, the request stays set, since process already exchanges the same events.
    if (!started && flushWanted.exchange(false)) flushParameters();
}

bool ClapInstance::guiSupported(const char* api) const {
    // The last argument asks for an embedded editor, not a floating one.
    return pluginGui && pluginGui->is_api_supported(plugin, api, false);
}

bool ClapInstance::guiCreate(const char* api) {
    // One editor at a time: the caller has to destroy the old one first.
    if (guiMade || !guiSupported(api)) return false;
    guiMade = pluginGui->create(plugin, api, false);
    return guiMade;
}

bool ClapInstance::guiSize(std::uint32_t& width, std::uint32_t& height) const {
    return guiMade && pluginGui->get_size(plugin, &width, &height);
}

bool ClapInstance::guiSetParent(const clap_window& window) { return guiMade && pluginGui->set_parent(plugin, &window); }
bool ClapInstance::guiShow() { return guiMade && pluginGui->show(plugin); }

void ClapInstance::guiDestroy() {
    // Without an editor this does nothing, so callers need not ask first.
    if (!guiMade) return;
    pluginGui->destroy(plugin);
    guiMade = false;
}

void ClapInstance::runTimers() {
    if (!pluginTimers) return;
    // A timer may unregister itself or another one while they run.
    const std::vector<Timer> due = timers;
    // Each timer fires once per call, so the pace is that of the caller, such as effEditIdle.
    for (const Timer& timer : due) pluginTimers->on_timer(plugin, timer.id);
}

// ---- What the plug-in calls.

const void* CLAP_CALL ClapInstance::hostExtension(const clap_host*, const char* id) {
    // The tables are static and shared between instances, as their functions find the right one
    // through the host pointer. An unknown id gets null, which tells a plug-in that this host
    // lacks the extension.
    static const clap_host_params params = {paramsRescan, paramsClear, paramsRequestFlush};
    static const clap_host_latency latency = {latencyChanged};
    static const clap_host_note_ports notes = {noteDialects, noteRescan};
    static const clap_host_audio_ports audio = {audioRescanSupported, audioRescan};
    static const clap_host_state state = {stateDirty};
    static const clap_host_timer_support timers = {registerTimer, unregisterTimer};
    static const clap_host_gui gui = {guiResizeHintsChanged, guiRequestResize, guiRequestShow, guiRequestHide,
                                      guiClosed};
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &notes;
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &audio;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timers;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &gui;
    return nullptr;
}

// CLAP lets any thread ask for this, so it is only noted here. ClapEffect acts on it after a block
// on the main thread or from effEditIdle.
void CLAP_CALL ClapInstance::hostRequestRestart(const clap_host* host) { of(host)->restartWanted = true; }
void CLAP_CALL ClapInstance::hostRequestProcess(const clap_host*) {}
void CLAP_CALL ClapInstance::hostRequestCallback(const clap_host* host) { of(host)->callbackWanted = true; }

void CLAP_CALL ClapInstance::paramsRescan(const clap_host* host, std::uint32_t flags) {
    ClapInstance* self = of(host);
    ++self->parameterRescans;
    // CLAP permits a full rescan only while the plug-in is inactive. Other rescans are just
    // counted.
    if ((flags & CLAP_PARAM_RESCAN_ALL) && !self->activated) self->readParameters();
}
void CLAP_CALL ClapInstance::paramsClear(const clap_host*, clap_id, std::uint32_t) {}
void CLAP_CALL ClapInstance::paramsRequestFlush(const clap_host* host) { of(host)->flushWanted = true; }
void CLAP_CALL ClapInstance::latencyChanged(const clap_host* host) { ++of(host)->latencyChanges; }
std::uint32_t CLAP_CALL ClapInstance::noteDialects(const clap_host*) { return kHostDialects; }
void CLAP_CALL ClapInstance::noteRescan(const clap_host* host, std::uint32_t) {
    if (!of(host)->activated) of(host)->readPorts();
}
bool CLAP_CALL ClapInstance::audioRescanSupported(const clap_host*, std::uint32_t) { return true; }
void CLAP_CALL ClapInstance::audioRescan(const clap_host* host, std::uint32_t) {
    if (!of(host)->activated) of(host)->readPorts();
}
void CLAP_CALL ClapInstance::stateDirty(const clap_host*) {}

bool CLAP_CALL ClapInstance::registerTimer(const clap_host* host, std::uint32_t period, clap_id* id) {
    if (!id) return false;
    ClapInstance* self = of(host);
    *id = self->nextTimer++;
    // Ids count up and are not handed out again when a timer is unregistered, so an old id does
    // not end up naming a newer timer.
    self->timers.push_back({*id, period});
    return true;
}

bool CLAP_CALL ClapInstance::unregisterTimer(const clap_host* host, clap_id id) {
    auto& timers = of(host)->timers;
    const auto at = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.id == id; });
    // An id that is not registered gives false and leaves the list alone.
    if (at == timers.end()) return false;
    timers.erase(at);
    return true;
}

void CLAP_CALL ClapInstance::guiResizeHintsChanged(const clap_host*) {}
// Refused, as are show and hide below, so the plug-in has to go on with the size it has.
bool CLAP_CALL ClapInstance::guiRequestResize(const clap_host*, std::uint32_t, std::uint32_t) { return false; }
bool CLAP_CALL ClapInstance::guiRequestShow(const clap_host*) { return false; }
bool CLAP_CALL ClapInstance::guiRequestHide(const clap_host*) { return false; }
void CLAP_CALL ClapInstance::guiClosed(const clap_host*, bool) {}

std::uint32_t CLAP_CALL ClapInstance::inSize(const clap_input_events* list) {
    return static_cast<std::uint32_t>(static_cast<ClapInstance*>(list->ctx)->delivered.size());
}

const clap_event_header* CLAP_CALL ClapInstance::inGet(const clap_input_events* list, std::uint32_t index) {
    const auto& events = static_cast<ClapInstance*>(list->ctx)->delivered;
    // The pointer leads into delivered and holds only for the current process or flush call. An
    // index past the end gives null.
    return index < events.size() ? &events[index].header : nullptr;
}

// Called from inside process or flush. The fields are copied, because the plug-in's event need not
// outlive the call. Events of no interest here still return true, as false would tell the plug-in
// that the push failed.
bool CLAP_CALL ClapInstance::outPush(const clap_output_events* list, const clap_event_header* event) {
    if (!event) return false;
    auto& sent = static_cast<ClapInstance*>(list->ctx)->sentEvents;
    ClapSent s{};
    s.time = event->time;
    if (event->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;  // another space: not ours to read
    switch (event->type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF: {
            // The event's stated size is tested before the cast, so that no field is read beyond a
            // shorter event.
            if (event->size < sizeof(clap_event_note)) return false;
            const auto* note = reinterpret_cast<const clap_event_note*>(event);
            s.kind = ClapSent::Kind::midi;
            const bool on = event->type == CLAP_EVENT_NOTE_ON;
            // The kind goes in the high half and the channel in the low one: a note on for channel
            // 2 becomes 0x92.
            s.bytes[0] = static_cast<std::uint8_t>((on ? 0x90 : 0x80) | (note->channel & 0x0F));
            s.bytes[1] = static_cast<std::uint8_t>(note->key & 0x7F);
            // A velocity of 0.002 rounds to 0, which MIDI would read as a note off, hence the lift
            // to 1 below.
            s.bytes[2] = midiByte(note->velocity);
            // A note on is never a MIDI note off.
            if (on && s.bytes[2] == 0) s.bytes[2] = 1;
            break;
        }
        case CLAP_EVENT_MIDI: {
            if (event->size < sizeof(clap_event_midi)) return false;
            s.kind = ClapSent::Kind::midi;
            std::memcpy(s.bytes, reinterpret_cast<const clap_event_midi*>(event)->data, 3);
            break;
        }
        case CLAP_EVENT_PARAM_VALUE: {
            if (event->size < sizeof(clap_event_param_value)) return false;
            const auto* change = reinterpret_cast<const clap_event_param_value*>(event);
            s.kind = ClapSent::Kind::value;
            s.param = change->param_id;
            // Kept as the plug-in's plain value; ClapEffect turns it into 0..1 when it tells the
            // host.
            s.value = change->value;
            break;
        }
        case CLAP_EVENT_PARAM_GESTURE_BEGIN:
        case CLAP_EVENT_PARAM_GESTURE_END: {
            if (event->size < sizeof(clap_event_param_gesture)) return false;
            // Begin and end share one event layout, so only the type tells them apart.
            s.kind = event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? ClapSent::Kind::begin : ClapSent::Kind::end;
            s.param = reinterpret_cast<const clap_event_param_gesture*>(event)->param_id;
            break;
        }
        default: return true;
    }
    sent.push_back(s);
    return true;
}

}  // namespace plughost
