// The CLAP binary interface: the state and latency extensions, both sides, and the streams state
// travels through.
#pragma once

#include "clap/abi/Base.h"

struct clap_host;
struct clap_plugin;

constexpr const char CLAP_EXT_STATE[] = "clap.state";
constexpr const char CLAP_EXT_LATENCY[] = "clap.latency";

// write and read move at most size bytes and answer how many they did, or -1 on error; read answers
// 0 at the end. Either side loops until everything is through.
struct clap_ostream {
    void* ctx;
    std::int64_t(CLAP_CALL* write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);
};
static_assert(sizeof(clap_ostream) == 2 * sizeof(void*));

struct clap_istream {
    void* ctx;
    std::int64_t(CLAP_CALL* read)(const clap_istream* stream, void* buffer, std::uint64_t size);
};
static_assert(sizeof(clap_istream) == 2 * sizeof(void*));

struct clap_plugin_state {
    bool(CLAP_CALL* save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool(CLAP_CALL* load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_host_state {
    void(CLAP_CALL* mark_dirty)(const clap_host* host);
};

struct clap_plugin_latency {
    std::uint32_t(CLAP_CALL* get)(const clap_plugin* plugin);
};

// Called by the plug-in only from inside activate.
struct clap_host_latency {
    void(CLAP_CALL* changed)(const clap_host* host);
};
