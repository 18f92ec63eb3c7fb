// The integer types of the plug-ins' cores, the same as the formats' own.
#pragma once

#include <cstdint>

using int32 = std::int32_t;
using int16 = std::int16_t;
using intptr = std::intptr_t;
