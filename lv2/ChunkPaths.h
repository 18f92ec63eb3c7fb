// The sample paths inside Drumlet2's program chunk (docs/preset-chunk.md): the 260-byte record, then
// the sample part (tag, version, count, then each path with its length), then whatever later parts
// follow, kept as they are. The LV2 state stores the paths apart so that the host can map them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChunkPaths {
    std::vector<uint8_t> head;  // the record
    std::vector<std::string> paths;
    std::vector<uint8_t> tail;  // the parts after the sample part

    // False when the chunk has no sample part that reads as one.
    bool split(const uint8_t* data, size_t size);
    std::vector<uint8_t> join() const;
};
