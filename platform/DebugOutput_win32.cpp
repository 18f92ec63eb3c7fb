/*
 * Passes the text unchanged to the Windows debugger log, ignoring null.
 */
#include <windows.h>

#include "platform/DebugOutput.h"

namespace platform {
void debugOutput(const char* text) {
    if (text) OutputDebugStringA(text);
}
}  // namespace platform
