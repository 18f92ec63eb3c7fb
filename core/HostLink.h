// What a core tells its host, through whichever format adapter holds it.
#pragma once

#include "core/Events.h"
#include "core/Types.h"

namespace core {

class HostLink {
public:
    virtual ~HostLink() = default;
    // The latency now in force, from any thread, the audio thread too, for a host that reads it when
    // it likes (VST 2.x's initialDelay).
    virtual void latencyInForce(int32 samples) { (void)samples; }
    // The latency changed: the host is told. Never called on the audio thread.
    virtual void latencyChanged() = 0;
    // Whether the calling thread is the host's audio thread, where the host says so.
    enum class Caller { unknown, audio, other };
    virtual Caller caller() { return Caller::unknown; }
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
