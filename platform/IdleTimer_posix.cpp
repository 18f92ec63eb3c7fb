#include "platform/IdleTimer.h"

namespace platform {

// The host's run loop calls an X11 editor; there is no message loop of the thread to join.
std::unique_ptr<IdleTimer> IdleTimer::start(int, void (*)(void*), void*) { return nullptr; }

}  // namespace platform
