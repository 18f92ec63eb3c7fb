/*
 * Writes the text and a newline to standard error, ignoring null.
 */
#include <cstdio>

#include "platform/DebugOutput.h"

namespace platform {
void debugOutput(const char* text) {
    if (!text) return;
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}
}  // namespace platform
