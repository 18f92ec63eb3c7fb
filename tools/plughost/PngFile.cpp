/*
 * Encodes RGBA pixels as PNG into a byte vector, then hands the finished bytes to writeWholeFile,
 * so a failed encoding never touches the file.
 */
#include "tools/plughost/PngFile.h"

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "tools/plughost/WholeFile.h"

namespace plughost {

namespace {

// The encoder may deliver its output in several pieces, so each is added behind the earlier ones.
void append(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
}

}  // namespace

// Encoded in memory first: the encoder's own file writing checks no write.
bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba, std::string& error) {
    std::vector<std::uint8_t> bytes;
    // The stride of width * 4 means rows follow each other without padding.
    if (!stbi_write_png_to_func(append, &bytes, width, height, 4, rgba, width * 4)) {
        error = "cannot write " + path + ": the picture could not be encoded";
        return false;
    }
    return writeWholeFile(path, bytes, error);
}

}  // namespace plughost
