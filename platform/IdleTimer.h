// A timer on the calling (user interface) thread, for an editor whose host calls no idle of its own:
// a VST 3 host on Windows runs only its message loop. Where the host drives the editor itself (the
// Linux run loop of VST 3) there is none: start answers null.
#pragma once

#include <memory>

namespace platform {

class IdleTimer {
public:
    // Calls tick(context) about every milliseconds from the thread's message loop, until destroyed.
    static std::unique_ptr<IdleTimer> start(int milliseconds, void (*tick)(void* context), void* context);
    virtual ~IdleTimer() = default;
};

}  // namespace platform
