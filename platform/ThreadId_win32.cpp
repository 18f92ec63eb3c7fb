/*
 * Returns the calling thread's Windows thread ID as a pointer-sized number.
 */
#include <windows.h>

#include "platform/ThreadId.h"

namespace platform {

std::uintptr_t currentThreadId() { return static_cast<std::uintptr_t>(GetCurrentThreadId()); }

}  // namespace platform
