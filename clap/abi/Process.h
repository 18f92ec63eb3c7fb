// The CLAP binary interface: one block of processing, its audio buffers and its status.
#pragma once

#include "clap/abi/Events.h"

struct clap_audio_buffer {
    float** data32;  // one pointer per channel; exactly one of data32 and data64 is set
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    std::uint64_t constant_mask;
};
static_assert(sizeof(clap_audio_buffer) == (kClapWide ? 32 : 24));
static_assert(offsetof(clap_audio_buffer, channel_count) == (kClapWide ? 16 : 8));
static_assert(offsetof(clap_audio_buffer, constant_mask) == (kClapWide ? 24 : 16));

struct clap_process {
    std::int64_t steady_time;  // -1 when unknown
    std::uint32_t frames_count;
    const clap_event_transport* transport;  // null for a free-running host
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};
static_assert(sizeof(clap_process) == (kClapWide ? 64 : 40));
static_assert(offsetof(clap_process, transport) == (kClapWide ? 16 : 12));
static_assert(offsetof(clap_process, audio_inputs_count) == (kClapWide ? 40 : 24));
static_assert(offsetof(clap_process, out_events) == (kClapWide ? 56 : 36));

enum : std::int32_t {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4,
};
