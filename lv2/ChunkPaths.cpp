/*
 * Cuts a chunk into a fixed-size record, a counted list of paths and the bytes that follow, and
 * joins them again in the same layout. split assigns the members only once the whole list has been
 * read, so a failed call leaves them as they were.
 */
#include "lv2/ChunkPaths.h"

#include <cstring>

namespace {

constexpr size_t kRecordSize = 260;
constexpr int kMostSamples = 9;
constexpr size_t kLongestPath = 255;

// Least significant byte first, whatever the machine's own order: 04 01 00 00 reads as 260.
uint32_t readU32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void writeU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool ChunkPaths::split(const uint8_t* data, size_t size) {
    // The size test comes first: the tag, version and count read below need 272 bytes.
    if (!data || size < kRecordSize + 12 || std::memcmp(data + kRecordSize, "DRSP", 4) != 0) return false;
    if (readU32(data + kRecordSize + 4) != 1) return false;
    const uint32_t count = readU32(data + kRecordSize + 8);
    if (count > kMostSamples) return false;
    size_t at = kRecordSize + 12;
    std::vector<std::string> found;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < 4) return false;
        const uint32_t length = readU32(data + at);
        at += 4;
        // Compares with the bytes left instead of adding to the offset; at never passes size, so
        // the subtraction cannot wrap.
        if (length == 0 || length > kLongestPath || size - at < length) return false;
        found.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    head.assign(data, data + kRecordSize);
    paths = std::move(found);
    tail.assign(data + at, data + size);
    return true;
}

std::vector<uint8_t> ChunkPaths::join() const {
    std::vector<uint8_t> out(head);
    out.insert(out.end(), {'D', 'R', 'S', 'P'});
    writeU32(out, 1);
    writeU32(out, static_cast<uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        writeU32(out, static_cast<uint32_t>(path.size()));
        out.insert(out.end(), path.begin(), path.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}
