#include "platform/Poll.h"

namespace platform {

// Windows editors get their input through the thread's message loop, never through a descriptor.
bool hasInput(int) { return false; }

}  // namespace platform
