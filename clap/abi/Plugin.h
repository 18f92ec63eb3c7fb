// The CLAP binary interface: the entry a library exports, the plug-in factory and descriptor, the
// plug-in instance and the host record it is given.
#pragma once

#include "clap/abi/Base.h"

// Declares the records that take a host from a loaded library to a running plug-in. The host calls
// init on the exported entry, asks it for the factory by id, reads the descriptors and creates an
// instance by a descriptor's id. That instance is then initialised, activated and started before
// process is called, and stopped, deactivated and destroyed in the reverse order. Both instance
// and host records offer get_extension, through which each side finds the other's optional tables.
struct clap_host;
struct clap_plugin;

// The one symbol a CLAP library exports: a data record, not a function.
struct clap_plugin_entry {
    ::clap_version clap_version;  // qualified: the member has the type's name
    bool(CLAP_CALL* init)(const char* plugin_path);
    void(CLAP_CALL* deinit)();
    // The result is untyped because the id decides what it points to; for CLAP_PLUGIN_FACTORY_ID
    // it is a clap_plugin_factory.
    const void*(CLAP_CALL* get_factory)(const char* factory_id);
};
static_assert(sizeof(clap_plugin_entry) == (kClapWide ? 40 : 24));
// The version takes 12 bytes, so an eight-byte pointer starts at 16 after padding and a four-byte
// one directly at 12.
static_assert(offsetof(clap_plugin_entry, init) == (kClapWide ? 16 : 12));
static_assert(offsetof(clap_plugin_entry, get_factory) == (kClapWide ? 32 : 20));

constexpr const char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

// The plug-in files fill this in by position, so the order of the fields matters to them as well
// as to the host.
struct clap_plugin_descriptor {
    ::clap_version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // ended by a null pointer
};
// Nine pointers follow the version: 16 + 9 * 8 = 88, or 12 + 9 * 4 = 48.
static_assert(sizeof(clap_plugin_descriptor) == (kClapWide ? 88 : 48));
static_assert(offsetof(clap_plugin_descriptor, id) == (kClapWide ? 16 : 12));
static_assert(offsetof(clap_plugin_descriptor, features) == (kClapWide ? 80 : 44));

struct clap_plugin_factory {
    std::uint32_t(CLAP_CALL* get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor*(CLAP_CALL* get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                                    std::uint32_t index);
    const clap_plugin*(CLAP_CALL* create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                                 const char* plugin_id);
};
static_assert(sizeof(clap_plugin_factory) == (kClapWide ? 24 : 12));

// Declared only, which is enough for process to take a pointer to it.
struct clap_process;
using clap_process_status = std::int32_t;

struct clap_plugin {
    const clap_plugin_descriptor* desc;
    // Belongs to the plug-in, which can keep its own object here and find it again in each call.
    void* plugin_data;
    bool(CLAP_CALL* init)(const clap_plugin* plugin);
    void(CLAP_CALL* destroy)(const clap_plugin* plugin);
    bool(CLAP_CALL* activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                              std::uint32_t max_frames_count);
    void(CLAP_CALL* deactivate)(const clap_plugin* plugin);
    bool(CLAP_CALL* start_processing)(const clap_plugin* plugin);
    void(CLAP_CALL* stop_processing)(const clap_plugin* plugin);
    void(CLAP_CALL* reset)(const clap_plugin* plugin);
    clap_process_status(CLAP_CALL* process)(const clap_plugin* plugin, const clap_process* process);
    const void*(CLAP_CALL* get_extension)(const clap_plugin* plugin, const char* id);
    void(CLAP_CALL* on_main_thread)(const clap_plugin* plugin);
};
static_assert(sizeof(clap_plugin) == 12 * sizeof(void*));
// Two data pointers and seven functions come before process, which makes it the tenth slot.
static_assert(offsetof(clap_plugin, process) == 9 * sizeof(void*));

struct clap_host {
    ::clap_version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(CLAP_CALL* get_extension)(const clap_host* host, const char* extension_id);
    void(CLAP_CALL* request_restart)(const clap_host* host);
    void(CLAP_CALL* request_process)(const clap_host* host);
    // May be called from any thread; the host answers later with on_main_thread.
    void(CLAP_CALL* request_callback)(const clap_host* host);
};
static_assert(sizeof(clap_host) == (kClapWide ? 88 : 48));
static_assert(offsetof(clap_host, host_data) == (kClapWide ? 16 : 12));
static_assert(offsetof(clap_host, request_callback) == (kClapWide ? 80 : 44));
