#include "clap/ClapPlugin.h"

#include <algorithm>
#include <cstring>

#include "clap/Extensions.h"
#include "clap/abi/Params.h"

namespace clapadapter {

namespace {

// Room for the MIDI passed to the core at once (a longer delivery goes in parts), and twice that for
// what a block sends, for a core that answers every event and sends its own.
constexpr std::size_t kEventRoom = 1024;

bool CLAP_CALL pluginInit(const clap_plugin* p) { return ClapPlugin::of(p)->init(); }
void CLAP_CALL pluginDestroy(const clap_plugin* p) { delete ClapPlugin::of(p); }
bool CLAP_CALL pluginActivate(const clap_plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames) {
    return ClapPlugin::of(p)->activate(rate, minFrames, maxFrames);
}
void CLAP_CALL pluginDeactivate(const clap_plugin* p) { ClapPlugin::of(p)->deactivate(); }
bool CLAP_CALL pluginStartProcessing(const clap_plugin* p) { return ClapPlugin::of(p)->startProcessing(); }
void CLAP_CALL pluginStopProcessing(const clap_plugin* p) { ClapPlugin::of(p)->stopProcessing(); }
// A core has no way to clear its voices without allocating, which the audio thread must not; what
// sounds plays out instead.
void CLAP_CALL pluginReset(const clap_plugin*) {}
clap_process_status CLAP_CALL pluginProcess(const clap_plugin* p, const clap_process* block) {
    return block ? ClapPlugin::of(p)->process(*block) : CLAP_PROCESS_ERROR;
}
const void* CLAP_CALL pluginExtension(const clap_plugin* p, const char* id) {
    return id ? ClapPlugin::of(p)->extension(id) : nullptr;
}
void CLAP_CALL pluginOnMainThread(const clap_plugin* p) { ClapPlugin::of(p)->onMainThread(); }

template <typename Extension>
const Extension* hostExtension(const clap_host* host, const char* id) {
    return host->get_extension ? static_cast<const Extension*>(host->get_extension(host, id)) : nullptr;
}

}  // namespace

ClapPlugin::ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor,
                       std::unique_ptr<core::PluginCore> made)
    : plugin{descriptor,          this,          pluginInit,   pluginDestroy,   pluginActivate, pluginDeactivate,
             pluginStartProcessing, pluginStopProcessing, pluginReset, pluginProcess, pluginExtension,
             pluginOnMainThread},
      host(host),
      core(std::move(made)),
      facts(core->facts()),
      params(core->parameterTable()),
      eventsIn(kEventRoom),
      eventsOut(2 * kEventRoom),
      edits(core->parameterTable().count) {}

ClapPlugin::~ClapPlugin() {
    destroyGui();
    if (active) deactivate();
}

bool ClapPlugin::init() {
    hostParams = hostExtension<clap_host_params>(host, CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency>(host, CLAP_EXT_LATENCY);
    hostNotePorts = hostExtension<clap_host_note_ports>(host, CLAP_EXT_NOTE_PORTS);
    hostTimers = hostExtension<clap_host_timer_support>(host, CLAP_EXT_TIMER_SUPPORT);
    hostState = hostExtension<clap_host_state>(host, CLAP_EXT_STATE);
    // Notes go out as note events unless the host reads MIDI alone.
    if (hostNotePorts && hostNotePorts->supported_dialects) {
        const std::uint32_t dialects = hostNotePorts->supported_dialects(host);
        notesAsClap = (dialects & CLAP_NOTE_DIALECT_CLAP) || !(dialects & CLAP_NOTE_DIALECT_MIDI);
    }
    core->setHostLink(this);
    return true;
}

bool ClapPlugin::activate(double rate, std::uint32_t, std::uint32_t maxFrames) {
    if (active || !(rate > 0.0) || maxFrames == 0) return false;
    sampleRate = rate;
    core->setSampleRate(static_cast<float>(rate));
    core->setBlockSize(static_cast<int32>(std::min<std::uint32_t>(maxFrames, kLongestBlock)));
    core->activate();
    active = true;
    // The host reads the latency after activating; it is told of a change only from in here.
    const std::uint32_t now = latency();
    if (now != reportedLatency && hostLatency && hostLatency->changed) hostLatency->changed(host);
    reportedLatency = now;
    return true;
}

void ClapPlugin::deactivate() {
    if (!active) return;
    processing.store(false, std::memory_order_relaxed);
    core->deactivate();
    active = false;
}

bool ClapPlugin::startProcessing() {
    processing.store(true, std::memory_order_relaxed);
    return true;
}

void ClapPlugin::stopProcessing() { processing.store(false, std::memory_order_relaxed); }

const void* ClapPlugin::extension(const char* id) const {
    if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &kAudioPortsExtension;
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePortsExtension;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParamsExtension;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kStateExtension;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatencyExtension;
    if (core->editor()) {
        if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGuiExtension;
        if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimerExtension;
    }
    return nullptr;
}

void ClapPlugin::onMainThread() {
    edits.pushHeld();
    if (edits.holding()) afterEdit();
    std::uint32_t flags = 0;
    if (rescanValues.exchange(false, std::memory_order_relaxed)) flags |= CLAP_PARAM_RESCAN_VALUES;
    if (rescanText.exchange(false, std::memory_order_relaxed)) flags |= CLAP_PARAM_RESCAN_TEXT;
    if (flags && hostParams && hostParams->rescan) hostParams->rescan(host, flags);
}

std::uint32_t ClapPlugin::latency() const { return static_cast<std::uint32_t>(std::max<int32>(0, core->latency())); }

void ClapPlugin::latencyChanged() {
    // While active the latency stays as the host read it until it activates again.
    if (active && host->request_restart) host->request_restart(host);
}

void ClapPlugin::parameterEdited(int32 index, float value) {
    edits.push({Edit::Kind::value, index, value});
    afterEdit();
}

void ClapPlugin::beginEditing(int32 index) {
    edits.push({Edit::Kind::begin, index, 0.0f});
    afterEdit();
}

void ClapPlugin::endEditing(int32 index) {
    edits.push({Edit::Kind::end, index, 0.0f});
    afterEdit();
}

void ClapPlugin::sendEvents(const core::EventList& list) {
    {
        const SpinLockScope hold(lateLock);
        for (int32 i = 0; i < list.count && lateCount < kLateRoom; ++i) {
            lateEvents[lateCount] = list.events[i];
            lateEvents[lateCount++].frame = 0;
        }
    }
    requestFlush();
}

void ClapPlugin::displayChanged() {
    rescanText.store(true, std::memory_order_relaxed);
    if (host->request_callback) host->request_callback(host);
}

void ClapPlugin::editParameter(int32 index, float value) {
    if (!core->parameterTable().has(index)) return;
    core->setParameter(index, value);
    parameterEdited(index, value);
}

// Edits the queue had no room for wait on the main thread, which comes back for them.
void ClapPlugin::afterEdit() {
    requestFlush();
    if (edits.holding() && host->request_callback) host->request_callback(host);
}

// While processing, the next block takes the edits to the host; otherwise the host flushes.
void ClapPlugin::requestFlush() {
    if (!processing.load(std::memory_order_relaxed) && hostParams && hostParams->request_flush)
        hostParams->request_flush(host);
}

}  // namespace clapadapter
