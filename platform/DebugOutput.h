// The platform's debug output: the debugger's log on Windows, standard error elsewhere. The only
// place where the plug-ins say anything about a failure.
#pragma once

namespace platform {
void debugOutput(const char* text);
}
