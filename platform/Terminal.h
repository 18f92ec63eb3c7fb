// Whether a standard stream is a terminal, so that progress lines go only where a person reads them.
#pragma once

#include <cstdio>

namespace platform {
bool isTerminal(std::FILE* stream);
}
