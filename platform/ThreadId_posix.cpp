/*
 * Turns the calling thread's pthread handle into a plain integer.
 */
#include <pthread.h>

#include "platform/ThreadId.h"

namespace platform {

std::uintptr_t currentThreadId() { return static_cast<std::uintptr_t>(pthread_self()); }

}  // namespace platform
