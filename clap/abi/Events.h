// The CLAP binary interface: events (notes, MIDI, parameter values and gestures, the transport) and
// the lists they travel in.
#pragma once

#include "clap/abi/Base.h"

// Lays out the events that host and plug-in exchange, each a plain record beginning with the same
// sixteen-byte header. A receiver gets only a pointer to that header: it reads the space and type
// there and then casts to the matching record, so the header must stay the first member. Events
// reach the plug-in through one list and leave through the other. The static_asserts pin the sizes
// and offsets on which both sides must agree.
struct clap_event_header {
    std::uint32_t size;  // of the whole record
    std::uint32_t time;  // sample offset in the block
    // Type numbers have meaning only within their space, so this is compared with
    // CLAP_CORE_EVENT_SPACE_ID before type is looked at.
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};
static_assert(sizeof(clap_event_header) == 16);

constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum : std::uint32_t {
    CLAP_EVENT_IS_LIVE = 1,
    CLAP_EVENT_DONT_RECORD = 2,
};

enum : std::uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

struct clap_event_note {
    clap_event_header header;
    std::int32_t note_id;  // -1 when the host has none
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double velocity;  // 0..1
};
// key ends at byte 26, and the eight-byte alignment of a double moves velocity on to 32; a target
// aligning doubles to four would put it at 28 and fail here.
static_assert(sizeof(clap_event_note) == 40 && offsetof(clap_event_note, key) == 24 &&
              offsetof(clap_event_note, velocity) == 32);

struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;  // the plain value, in the parameter's range
};
static_assert(sizeof(clap_event_param_value) == (kClapWide ? 56 : 48));
// param_id ends at byte 20. A 64-bit pointer has to start at 24, after four bytes of padding,
// while a 32-bit one fits at 20; the fields behind it move accordingly.
static_assert(offsetof(clap_event_param_value, cookie) == (kClapWide ? 24 : 20));
static_assert(offsetof(clap_event_param_value, note_id) == (kClapWide ? 32 : 24));
static_assert(offsetof(clap_event_param_value, key) == (kClapWide ? 40 : 32));
static_assert(offsetof(clap_event_param_value, value) == (kClapWide ? 48 : 40));

struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};
static_assert(sizeof(clap_event_param_gesture) == 20);

enum : std::uint32_t {
    CLAP_TRANSPORT_HAS_TEMPO = 1,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 2,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 4,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 8,
    CLAP_TRANSPORT_IS_PLAYING = 16,
    CLAP_TRANSPORT_IS_RECORDING = 32,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 64,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 128,
};

struct clap_event_transport {
    clap_event_header header;
    // Holds CLAP_TRANSPORT_ bits, unlike header.flags: 19, for example, is 1 + 2 + 16, playing
    // with a tempo and a beats position.
    std::uint32_t flags;
    // Fixed point: 1.5 beats are stored as 1.5 times 2^31, which is 3221225472.
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;      // beats per minute
    double tempo_inc;  // per sample, until the next transport event
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    std::int32_t bar_number;
    std::uint16_t tsig_num;
    std::uint16_t tsig_denom;
};
static_assert(sizeof(clap_event_transport) == 104);
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24 && offsetof(clap_event_transport, tempo) == 40 &&
              offsetof(clap_event_transport, bar_start) == 88 && offsetof(clap_event_transport, tsig_denom) == 102);

struct clap_event_midi {
    clap_event_header header;
    std::uint16_t port_index;
    std::uint8_t data[3];
};
// The three bytes sit at 18 to 20, directly behind port_index; padding then rounds the size up to
// 24, a multiple of the header's alignment.
static_assert(sizeof(clap_event_midi) == 24 && offsetof(clap_event_midi, data) == 18);

struct clap_input_events {
    void* ctx;
    std::uint32_t(CLAP_CALL* size)(const clap_input_events* list);
    const clap_event_header*(CLAP_CALL* get)(const clap_input_events* list, std::uint32_t index);
};
static_assert(sizeof(clap_input_events) == 3 * sizeof(void*));

struct clap_output_events {
    void* ctx;
    // Returns false when the event was not taken, so a sender has to check the result.
    bool(CLAP_CALL* try_push)(const clap_output_events* list, const clap_event_header* event);
};
static_assert(sizeof(clap_output_events) == 2 * sizeof(void*));
