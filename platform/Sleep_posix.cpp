/*
 * Sleeps with nanosleep, going back for the remainder when it stops early.
 */
#include <time.h>

#include "platform/EditorWindow.h"

namespace platform {

void sleepMilliseconds(int milliseconds) {
    if (milliseconds <= 0) return;
    // 1500 becomes 1 second and 500000000 nanoseconds.
    timespec wanted{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec left{};
    while (nanosleep(&wanted, &left) != 0) wanted = left;
}

}  // namespace platform
