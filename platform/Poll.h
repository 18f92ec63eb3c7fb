// Whether a file descriptor has input waiting, without waiting for it: a host's run loop asks
// before calling the handler a plug-in registered for it (a Linux editor's X connection).
#pragma once

namespace platform {

bool hasInput(int fd);

}  // namespace platform
