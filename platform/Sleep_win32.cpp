/*
 * Sleeps through the Win32 call, returning at once for zero or less.
 */
#include <windows.h>

#include "platform/EditorWindow.h"

namespace platform {

void sleepMilliseconds(int milliseconds) {
    if (milliseconds > 0) Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace platform
