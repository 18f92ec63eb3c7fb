// The CLAP binary interface: the gui extension, both sides, and the host's timers that service an
// editor.
#pragma once

#include "clap/abi/Base.h"

// Declares the tables of function pointers through which a host drives a plug-in's editor and the
// plug-in answers. An editor is created for one named window system, given a parent window, shown,
// and finally destroyed. The timer pair works beside it: the plug-in registers a period with the
// host, and the host then calls on_timer with the id it handed out.
struct clap_host;
struct clap_plugin;

constexpr const char CLAP_EXT_GUI[] = "clap.gui";
constexpr const char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

constexpr const char CLAP_WINDOW_API_WIN32[] = "win32";
constexpr const char CLAP_WINDOW_API_X11[] = "x11";

// The string in api says which union member is in use, so it is compared before the handle is
// read.
struct clap_window {
    const char* api;
    union {
        void* cocoa;
        void* uikit;
        // Four bytes on Windows but eight on x86_64 Linux; the pointers beside it keep the union
        // pointer-sized on every target.
        unsigned long x11;  // the X11 Window id
        void* win32;        // the HWND
        void* ptr;
    };
};
static_assert(sizeof(clap_window) == 2 * sizeof(void*) && offsetof(clap_window, x11) == sizeof(void*));

struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    std::uint32_t aspect_ratio_width;
    std::uint32_t aspect_ratio_height;
};
// The three bools take bytes 0 to 2, and one byte of padding brings the first width to 4.
static_assert(sizeof(clap_gui_resize_hints) == 12 && offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4);

struct clap_plugin_gui {
    bool(CLAP_CALL* is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
    bool(CLAP_CALL* get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
    bool(CLAP_CALL* create)(const clap_plugin* plugin, const char* api, bool is_floating);
    void(CLAP_CALL* destroy)(const clap_plugin* plugin);
    bool(CLAP_CALL* set_scale)(const clap_plugin* plugin, double scale);
    bool(CLAP_CALL* get_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool(CLAP_CALL* can_resize)(const clap_plugin* plugin);
    bool(CLAP_CALL* get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
    // Both pointers are read and written: the proposed size goes in and the nearest usable one
    // comes out.
    bool(CLAP_CALL* adjust_size)(const clap_plugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool(CLAP_CALL* set_size)(const clap_plugin* plugin, std::uint32_t width, std::uint32_t height);
    bool(CLAP_CALL* set_parent)(const clap_plugin* plugin, const clap_window* window);
    bool(CLAP_CALL* set_transient)(const clap_plugin* plugin, const clap_window* window);
    void(CLAP_CALL* suggest_title)(const clap_plugin* plugin, const char* title);
    bool(CLAP_CALL* show)(const clap_plugin* plugin);
    bool(CLAP_CALL* hide)(const clap_plugin* plugin);
};
// This counts the fifteen entries but would not notice two that changed places; their order is
// part of the interface too.
static_assert(sizeof(clap_plugin_gui) == 15 * sizeof(void*));

struct clap_host_gui {
    void(CLAP_CALL* resize_hints_changed)(const clap_host* host);
    bool(CLAP_CALL* request_resize)(const clap_host* host, std::uint32_t width, std::uint32_t height);
    bool(CLAP_CALL* request_show)(const clap_host* host);
    bool(CLAP_CALL* request_hide)(const clap_host* host);
    void(CLAP_CALL* closed)(const clap_host* host, bool was_destroyed);
};

struct clap_plugin_timer_support {
    void(CLAP_CALL* on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support {
    // The id comes back through timer_id and is needed again for unregister_timer.
    bool(CLAP_CALL* register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
    bool(CLAP_CALL* unregister_timer)(const clap_host* host, clap_id timer_id);
};
