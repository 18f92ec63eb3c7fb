// The calling thread as a number no other running thread shares. The audio thread marks itself with
// it at every block, so it takes no lock and no memory, and 0 is never one.
#pragma once

#include <cstdint>

namespace platform {
std::uintptr_t currentThreadId();
}
