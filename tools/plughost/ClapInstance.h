// A CLAP plug-in loaded from its .clap file and driven as a CLAP host drives it: the entry, the
// factory, the host record with the extensions a plug-in asks for, and the plug-in's ports,
// parameters, state, latency, processing and editor. Shared by the command-line host and the tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clap/abi/Gui.h"
#include "clap/abi/Params.h"
#include "clap/abi/Plugin.h"
#include "clap/abi/Ports.h"
#include "clap/abi/Process.h"
#include "clap/abi/State.h"
#include "platform/SharedLibrary.h"

namespace plughost {

// An event the plug-in sent: a note or MIDI message as MIDI bytes, or a parameter's gesture or value.
struct ClapSent {
    enum class Kind { midi, begin, value, end };
    Kind kind;
    std::uint32_t time;
    std::uint8_t bytes[3];
    clap_id param;
    double value;  // plain
};

class ClapInstance {
public:
    // Loads the file, calls its entry, and creates and initializes the first plug-in of its factory;
    // null with a message on failure.
    static std::unique_ptr<ClapInstance> load(const std::string& path, std::string* error);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin_descriptor& descriptor() const { return *plugin->desc; }
    const clap_plugin* instance() const { return plugin; }
    const void* extension(const char* id) const { return plugin->get_extension(plugin, id); }

    // What the plug-in declared, read after init and again when it asks for a rescan.
    const std::vector<clap_audio_port_info>& audioPorts(bool input) const { return input ? audioIn : audioOut; }
    const std::vector<clap_note_port_info>& notePorts(bool input) const { return input ? noteIn : noteOut; }
    const std::vector<clap_param_info>& parameters() const { return params; }
    // The index of the parameter with this id, -1 for none.
    int parameterIndex(clap_id id) const;

    bool value(std::size_t index, double& plain) const;
    std::string text(std::size_t index, double plain) const;
    bool textToValue(std::size_t index, const std::string& text, double& plain) const;
    // As a host's own control sets it: with the next block while processing (at that frame), else
    // through flush.
    void setValue(std::size_t index, double plain, std::uint32_t time = 0);

    bool saveState(std::vector<std::uint8_t>& bytes) const;
    bool loadState(const std::vector<std::uint8_t>& bytes) const;
    // The stream's pieces: at most this many bytes per read and write, as a host may give them.
    std::uint64_t streamPiece = 1000;

    bool activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    bool active() const { return activated; }
    bool processing() const { return started.load(); }
    std::uint32_t latency() const;

    // MIDI for the next block, at its frame there; a note goes as a note event when the plug-in's
    // note input prefers them, otherwise as MIDI.
    void queueMidi(std::uint32_t time, const std::uint8_t bytes[3]);
    // One block: one array of channel pointers per audio port, in port order (a null channel is
    // handed as null), the transport (null: a free-running host), the queued events. Starts
    // processing first when it has not started. What the plug-in sent is in sent() afterwards.
    clap_process_status process(float* const* const* inputs, float* const* const* outputs, std::uint32_t frames,
                                const clap_event_transport* transport);
    const std::vector<ClapSent>& sent() const { return sentEvents; }
    void clearSent() { sentEvents.clear(); }
    void stopProcessing();

    // Calls the plug-in asked for: on_main_thread after request_callback, flush after
    // request_flush (what it sends lands in sent()). On the main thread, while not processing.
    void serviceMainThread();
    // True once after the plug-in asked for a restart.
    bool takeRestartRequest() { return restartWanted.exchange(false); }
    int latencyChanges = 0;    // calls of latency.changed
    int parameterRescans = 0;  // calls of params.rescan

    // The editor: create (not floating), its size, its parent, show, hide, destroy.
    bool guiSupported(const char* api) const;
    bool guiCreate(const char* api);
    bool guiSize(std::uint32_t& width, std::uint32_t& height) const;
    bool guiSetParent(const clap_window& window);
    bool guiShow();
    void guiDestroy();
    bool guiCreated() const { return guiMade; }
    // Fires every timer the plug-in registered, once each, as one turn of a host's event loop.
    void runTimers();
    std::size_t timerCount() const { return timers.size(); }

    const clap_host* hostRecord() const { return &host; }

private:
    ClapInstance();
    void readPorts();
    void readParameters();
    static ClapInstance* of(const clap_host* host) { return static_cast<ClapInstance*>(host->host_data); }

    // Host callbacks.
    static const void* CLAP_CALL hostExtension(const clap_host* host, const char* id);
    static void CLAP_CALL hostRequestRestart(const clap_host* host);
    static void CLAP_CALL hostRequestProcess(const clap_host* host);
    static void CLAP_CALL hostRequestCallback(const clap_host* host);
    static void CLAP_CALL paramsRescan(const clap_host* host, std::uint32_t flags);
    static void CLAP_CALL paramsClear(const clap_host* host, clap_id id, std::uint32_t flags);
    static void CLAP_CALL paramsRequestFlush(const clap_host* host);
    static void CLAP_CALL latencyChanged(const clap_host* host);
    static std::uint32_t CLAP_CALL noteDialects(const clap_host* host);
    static void CLAP_CALL noteRescan(const clap_host* host, std::uint32_t flags);
    static bool CLAP_CALL audioRescanSupported(const clap_host* host, std::uint32_t flag);
    static void CLAP_CALL audioRescan(const clap_host* host, std::uint32_t flags);
    static void CLAP_CALL stateDirty(const clap_host* host);
    static bool CLAP_CALL registerTimer(const clap_host* host, std::uint32_t period, clap_id* id);
    static bool CLAP_CALL unregisterTimer(const clap_host* host, clap_id id);
    static void CLAP_CALL guiResizeHintsChanged(const clap_host* host);
    static bool CLAP_CALL guiRequestResize(const clap_host* host, std::uint32_t width, std::uint32_t height);
    static bool CLAP_CALL guiRequestShow(const clap_host* host);
    static bool CLAP_CALL guiRequestHide(const clap_host* host);
    static void CLAP_CALL guiClosed(const clap_host* host, bool destroyed);
    static std::uint32_t CLAP_CALL inSize(const clap_input_events* list);
    static const clap_event_header* CLAP_CALL inGet(const clap_input_events* list, std::uint32_t index);
    static bool CLAP_CALL outPush(const clap_output_events* list, const clap_event_header* event);

    // An input event of any kind the host sends, copied whole.
    union QueuedEvent {
        clap_event_header header;
        clap_event_note note;
        clap_event_midi midi;
        clap_event_param_value param;
    };
    void queue(const QueuedEvent& event);
    void flushParameters();

    platform::SharedLibrary library;
    const clap_plugin_entry* entry = nullptr;
    bool entryInitialized = false;
    const clap_plugin* plugin = nullptr;
    bool pluginInitialized = false;
    clap_host host{};
    std::thread::id mainThread;

    const clap_plugin_params* pluginParams = nullptr;
    const clap_plugin_state* pluginState = nullptr;
    const clap_plugin_latency* pluginLatency = nullptr;
    const clap_plugin_gui* pluginGui = nullptr;
    const clap_plugin_timer_support* pluginTimers = nullptr;

    std::vector<clap_audio_port_info> audioIn, audioOut;
    std::vector<clap_note_port_info> noteIn, noteOut;
    std::vector<clap_param_info> params;

    bool activated = false;
    std::atomic<bool> started{false};
    // Processing and flush never overlap, though the player of `editor --in` processes on a thread
    // of its own.
    std::mutex processLock;
    std::vector<QueuedEvent> queued;     // for the next block or flush, in time order
    std::vector<QueuedEvent> delivered;  // the list the plug-in reads now
    std::vector<ClapSent> sentEvents;
    std::vector<clap_audio_buffer> inBuffers, outBuffers;
    clap_input_events inList{};
    clap_output_events outList{};
    std::int64_t steadyTime = 0;

    std::atomic<bool> restartWanted{false};
    std::atomic<bool> callbackWanted{false};
    std::atomic<bool> flushWanted{false};

    struct Timer {
        clap_id id;
        std::uint32_t period;
    };
    std::vector<Timer> timers;
    clap_id nextTimer = 1;
    bool guiMade = false;
};

}  // namespace plughost
