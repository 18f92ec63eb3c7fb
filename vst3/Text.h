// Text across the VST 3 interface: UTF-16 in fixed rooms on the wire, UTF-8 on our side.
#pragma once

#include <string>

#include "vst3/Base.h"

namespace vst3 {

// Writes UTF-8 text into room units of UTF-16, always terminated; what does not fit is cut at a
// character boundary, and bytes that are no UTF-8 become U+FFFD.
void copyUtf16(char16* destination, int room, const char* utf8);
// The UTF-8 text of at most room units of terminated UTF-16.
std::string toUtf8(const char16* text, int room);
// Writes ASCII text into room bytes, always terminated (the factory's 8-bit fields).
void copyAscii(char8* destination, int room, const char* text);

}  // namespace vst3
