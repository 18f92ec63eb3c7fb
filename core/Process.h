// One block of a core's processing: audio buses in and out, timed events both ways, the transport.
#pragma once

#include "core/Events.h"
#include "core/Transport.h"
#include "core/Types.h"

namespace core {

struct Bus {
    float* const* channels = nullptr;  // a channel not connected is null
    int32 channelCount = 0;

    float* channel(int32 c) const { return c >= 0 && c < channelCount ? channels[c] : nullptr; }
};

struct ProcessBlock {
    int32 frames = 0;
    Bus main;    // the main input
    Bus key;     // a key input from other microphones, channelCount 0 when the host has none
    Bus output;
    bool accumulate = false;  // add into the outputs rather than write them
    const EventList* eventsIn = nullptr;
    EventList* eventsOut = nullptr;  // the block's own MIDI out, sent by the adapter after it
    const Transport* transport = nullptr;
};

}  // namespace core
