// The CLAP binary interface: the params extension, both sides.
#pragma once

#include "clap/abi/Events.h"

// Describes a plug-in's parameters to the host and carries their values outside of process. The
// host walks the parameters by index to collect their infos, and from then on names each one by
// the id it found there. In the other direction, the plug-in uses the host's table to announce
// changes or ask for a flush.
struct clap_host;
struct clap_plugin;

constexpr const char CLAP_EXT_PARAMS[] = "clap.params";

// Single bits, to be combined: an automatable stepped parameter has 32 + 1 = 33.
enum : std::uint32_t {
    CLAP_PARAM_IS_STEPPED = 1,
    CLAP_PARAM_IS_PERIODIC = 2,
    CLAP_PARAM_IS_HIDDEN = 4,
    CLAP_PARAM_IS_READONLY = 8,
    CLAP_PARAM_IS_BYPASS = 16,
    CLAP_PARAM_IS_AUTOMATABLE = 32,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 64,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 128,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 256,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 512,
    CLAP_PARAM_IS_MODULATABLE = 1024,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 2048,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 4096,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 8192,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 16384,
    CLAP_PARAM_REQUIRES_PROCESS = 32768,
    CLAP_PARAM_IS_ENUM = 65536,
};

struct clap_param_info {
    clap_id id;
    std::uint32_t flags;
    // The host hands this pointer back in clap_event_param_value, which can spare the plug-in a
    // lookup by id.
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};
static_assert(sizeof(clap_param_info) == 1320);
// module ends at 272 + 1024 = 1296 on 64-bit targets and at 268 + 1024 = 1292 on 32-bit ones,
// where four bytes of padding bring min_value to 1296 as well.
static_assert(offsetof(clap_param_info, name) == (kClapWide ? 16 : 12) &&
              offsetof(clap_param_info, module) == (kClapWide ? 272 : 268) &&
              offsetof(clap_param_info, min_value) == 1296 && offsetof(clap_param_info, default_value) == 1312);

struct clap_plugin_params {
    std::uint32_t(CLAP_CALL* count)(const clap_plugin* plugin);
    // Takes an index below count, not an id.
    bool(CLAP_CALL* get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* info);
    bool(CLAP_CALL* get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    bool(CLAP_CALL* value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                                   std::uint32_t out_buffer_capacity);
    bool(CLAP_CALL* text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                                   double* out_value);
    // Never runs at the same time as process; EditQueue depends on this for having one consumer at
    // a time.
    void(CLAP_CALL* flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};
static_assert(sizeof(clap_plugin_params) == 6 * sizeof(void*));

// Bits again: loadState passes 1 + 2 = 3, for values and their text.
enum : std::uint32_t {
    CLAP_PARAM_RESCAN_VALUES = 1,
    CLAP_PARAM_RESCAN_TEXT = 2,
    CLAP_PARAM_RESCAN_INFO = 4,
    CLAP_PARAM_RESCAN_ALL = 8,
};

enum : std::uint32_t {
    CLAP_PARAM_CLEAR_ALL = 1,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 2,
    CLAP_PARAM_CLEAR_MODULATIONS = 4,
};

struct clap_host_params {
    void(CLAP_CALL* rescan)(const clap_host* host, std::uint32_t flags);
    void(CLAP_CALL* clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);
    void(CLAP_CALL* request_flush)(const clap_host* host);
};
