// A core::PluginCore as one CLAP plug-in instance: the clap_plugin record, the extensions a host
// finds through it, and the core's ways back to the host (its HostLink and its editor's EditorHost).
// The plug-in's own file says which cores it holds (ClapEntry.h); nothing here knows which.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "clap/EditQueue.h"
#include "clap/ClapParams.h"
#include "clap/abi/Gui.h"
#include "clap/abi/Plugin.h"
#include "clap/abi/Ports.h"
#include "clap/abi/Process.h"
#include "clap/abi/State.h"
#include "core/PluginCore.h"
#include "core/SpinLock.h"

namespace clapadapter {

class ClapPlugin final : public core::HostLink, public core::EditorHost {
public:
    ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor, std::unique_ptr<core::PluginCore> core);
    ~ClapPlugin() override;

    const clap_plugin* record() const { return &plugin; }
    static ClapPlugin* of(const clap_plugin* plugin) { return static_cast<ClapPlugin*>(plugin->plugin_data); }

    // clap_plugin.
    bool init();
    bool activate(double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    clap_process_status process(const clap_process& block);
    const void* extension(const char* id) const;
    void onMainThread();

    // clap.audio-ports and clap.note-ports.
    std::uint32_t audioPortCount(bool input) const;
    bool audioPortInfo(std::uint32_t index, bool input, clap_audio_port_info& info) const;
    std::uint32_t notePortCount(bool input) const;
    bool notePortInfo(std::uint32_t index, bool input, clap_note_port_info& info) const;
    bool hasMainInput() const;

    // clap.params.
    const ClapParams& parameters() const { return params; }
    bool parameterValue(clap_id id, double& value) const;
    bool valueToText(clap_id id, double value, char* out, std::uint32_t capacity) const;
    bool textToValue(clap_id id, const char* text, double& value) const;
    void flush(const clap_input_events& in, const clap_output_events& out);

    // clap.state and clap.latency.
    bool saveState(const clap_ostream& stream);
    bool loadState(const clap_istream& stream);
    std::uint32_t latency() const;

    // clap.gui and clap.timer-support.
    bool isApiSupported(const char* api, bool floating) const;
    bool createGui(const char* api, bool floating);
    void destroyGui();
    bool guiSize(std::uint32_t& width, std::uint32_t& height) const;
    bool setParent(const clap_window& window);
    bool showGui();
    bool hideGui();
    void onTimer(clap_id timer);

    // core::HostLink.
    void latencyChanged() override;
    void parameterEdited(int32 index, float value) override;
    void beginEditing(int32 index) override;
    void endEditing(int32 index) override;
    void sendEvents(const core::EventList& list) override;
    void displayChanged() override;

    // core::EditorHost.
    void editParameter(int32 index, float value) override;
    bool givesHeadlessParent() override { return guiApi == GuiApi::headless; }

private:
    enum class GuiApi { none, window, headless };
    // The longest block the core is told of; a longer one from the host is played in pieces.
    static constexpr std::uint32_t kLongestBlock = 65536;

    // An event of the core's kind from a CLAP one: MIDI from the note input's notes and MIDI
    // messages, a parameter change from a parameter value; false for anything else.
    bool toCoreEvent(const clap_event_header& header, core::Event& event) const;
    // The piece of the block from start ends where a parameter changes, or at the block's end.
    std::int32_t pieceEnd(const clap_input_events& in, std::uint32_t from, std::int32_t start, std::int32_t frames) const;
    // Sets the parameters and delivers the MIDI of the events before end; returns the index of the
    // first event left.
    std::uint32_t takeEvents(const clap_input_events& in, std::uint32_t from, std::int32_t start, std::int32_t end);
    // Parameter values straight into the core, outside processing.
    void applyParameterEvents(const clap_input_events& in);
    // The editor's gestures and values, then the block's MIDI out, onto the host's list.
    void sendEdits(const clap_output_events& out);
    void sendMidi(const core::EventList& list, std::int32_t offset, const clap_output_events& out) const;
    void sendLateEvents(const clap_output_events& out);
    void requestFlush();
    void afterEdit();

    clap_plugin plugin;
    const clap_host* host;
    std::unique_ptr<core::PluginCore> core;
    core::PluginFacts facts;
    ClapParams params;

    const clap_host_params* hostParams = nullptr;
    const clap_host_latency* hostLatency = nullptr;
    const clap_host_note_ports* hostNotePorts = nullptr;
    const clap_host_timer_support* hostTimers = nullptr;
    const clap_host_state* hostState = nullptr;

    bool active = false;
    std::atomic<bool> processing{false};
    double sampleRate = 44100.0;
    std::uint32_t reportedLatency = 0;
    bool notesAsClap = true;  // the host reads note events; else MIDI alone

    std::vector<core::Event> eventsIn, eventsOut;
    // MIDI the core sent outside a block (a note off as it stops), for the next block or flush.
    static constexpr int32 kLateRoom = 64;
    core::Event lateEvents[kLateRoom];
    int32 lateCount = 0;
    SpinLock lateLock;
    EditQueue edits;
    std::atomic<bool> rescanText{false};
    std::atomic<bool> rescanValues{false};

    GuiApi guiApi = GuiApi::none;
    void* guiParent = nullptr;
    clap_id guiTimer = CLAP_INVALID_ID;
};

}  // namespace clapadapter
