/*
 * Polls one descriptor with a zero timeout; a negative one has no input.
 */
#include "platform/Poll.h"

#include <poll.h>

namespace platform {

bool hasInput(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return fd >= 0 && poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

}  // namespace platform
