/*
 * Asks the system about the descriptor behind the stream.
 */
#include <unistd.h>

#include "platform/Terminal.h"

namespace platform {
bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }
}  // namespace platform
