// Timed events into and out of a core's block: MIDI messages and parameter changes at sample offsets.
#pragma once

#include "core/Types.h"

namespace core {

struct Event {
    enum class Kind : std::uint8_t {
        midi,       // bytes[0..2]: a channel message (note on and off, controller, bend, ...)
        parameter,  // index and value: a parameter change at this frame
    };
    Kind kind = Kind::midi;
    int32 frame = 0;  // sample of the block; events come in frame order
    unsigned char bytes[3] = {0, 0, 0};
    int32 index = 0;
    float value = 0.0f;

    static Event midiMessage(int32 frame, unsigned char status, unsigned char data1, unsigned char data2) {
        Event e;
        e.frame = frame;
        e.bytes[0] = status;
        e.bytes[1] = data1;
        e.bytes[2] = data2;
        return e;
    }
};

// A list of events the caller owns: in for the block, or room for what the block sends out.
struct EventList {
    Event* events = nullptr;
    int32 count = 0;
    int32 capacity = 0;

    // False when the list is full; the event is then not taken.
    bool push(const Event& event) {
        if (count >= capacity) return false;
        events[count++] = event;
        return true;
    }
};

}  // namespace core
