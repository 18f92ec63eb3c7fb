// The CLAP binary interface: the audio-ports and note-ports extensions, both sides.
#pragma once

#include "clap/abi/Base.h"

// Function-pointer tables through which a host asks a plug-in for its audio and note ports, and a
// plug-in tells the host that they changed. A count call gives the number of ports in one
// direction, and get fills the caller's info struct for one index of that direction. The asserts
// pin the struct layouts for both pointer sizes, because host and plug-in are built separately and
// share only this memory layout.
struct clap_host;
struct clap_plugin;

constexpr const char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
constexpr const char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

constexpr const char CLAP_PORT_MONO[] = "mono";
constexpr const char CLAP_PORT_STEREO[] = "stereo";

// Bits that combine in flags: a main port that also takes 64-bit samples has 1 | 2 = 3.
enum : std::uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 2,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 4,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 8,
};

struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    std::uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;  // CLAP_INVALID_ID when none
};
// The fields before port_type take 4 + 256 + 4 + 4 = 268 bytes; a wide build pads to 272 to align
// the pointer, and pads the end to reach 288.
static_assert(sizeof(clap_audio_port_info) == (kClapWide ? 288 : 276));
static_assert(offsetof(clap_audio_port_info, flags) == 260 &&
              offsetof(clap_audio_port_info, port_type) == (kClapWide ? 272 : 268) &&
              offsetof(clap_audio_port_info, in_place_pair) == (kClapWide ? 280 : 272));

struct clap_plugin_audio_ports {
    std::uint32_t(CLAP_CALL* count)(const clap_plugin* plugin, bool is_input);
    bool(CLAP_CALL* get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info);
};

// Separate bits, so one rescan call can report several changes.
enum : std::uint32_t {
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 2,
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 4,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 8,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 16,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 32,
};

struct clap_host_audio_ports {
    bool(CLAP_CALL* is_rescan_flag_supported)(const clap_host* host, std::uint32_t flag);
    void(CLAP_CALL* rescan)(const clap_host* host, std::uint32_t flags);
};

enum : std::uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1,
    CLAP_NOTE_DIALECT_MIDI = 2,
    CLAP_NOTE_DIALECT_MIDI_MPE = 4,
    CLAP_NOTE_DIALECT_MIDI2 = 8,
};

struct clap_note_port_info {
    clap_id id;
    std::uint32_t supported_dialects;
    std::uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};
// Without a pointer member the layout is the same at both widths: 3 * 4 + 256 = 268.
static_assert(sizeof(clap_note_port_info) == 268 && offsetof(clap_note_port_info, name) == 12);

struct clap_plugin_note_ports {
    std::uint32_t(CLAP_CALL* count)(const clap_plugin* plugin, bool is_input);
    bool(CLAP_CALL* get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_note_port_info* info);
};

enum : std::uint32_t {
    CLAP_NOTE_PORTS_RESCAN_ALL = 1,
    CLAP_NOTE_PORTS_RESCAN_NAMES = 2,
};

struct clap_host_note_ports {
    std::uint32_t(CLAP_CALL* supported_dialects)(const clap_host* host);
    void(CLAP_CALL* rescan)(const clap_host* host, std::uint32_t flags);
};
