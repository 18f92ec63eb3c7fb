// What a core tells its host, through whichever format adapter holds it.
#pragma once

#include "core/Events.h"
#include "core/Types.h"

namespace core {

class HostLink {
public:
    virtual ~HostLink() = default;
    // The latency changed; never called on the audio thread. The adapter reads it again.
    virtual void latencyChanged() = 0;
    // The user changed a parameter in the editor: the host records it as automation.
    virtual void parameterEdited(int32 index, float value) = 0;
    virtual void beginEditing(int32 index) = 0;
    virtual void endEditing(int32 index) = 0;
    // Events the core sends outside a block, on the thread that stops it (a note-off as it stops).
    virtual void sendEvents(const EventList& events) = 0;
    // Something the host shows of the plug-in (a program name, a parameter's display) changed.
    virtual void displayChanged() {}
};

}  // namespace core
