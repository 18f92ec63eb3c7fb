// The pictures plughost writes (the editor's, analyze's plot): RGBA pixels as a PNG file, written
// whole or not at all.
#pragma once

#include <cstdint>
#include <string>

namespace plughost {

// rgba: height rows of width pixels, four bytes each. False with a message naming the file.
bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba, std::string& error);

}  // namespace plughost
