// Drumlet2's chunk codec on bytes from the fuzzer: whatever it reads without a fault it writes back to
// the same bytes, and whatever it writes it reads again to the same parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "trigger/engine/TriggerChunkCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of its own, so that reading past the end is caught rather than read from the fuzzer's buffer.
    const std::vector<std::uint8_t> bytes(data, data + size);
    TriggerChunk chunk;
    const ChunkReading reading = readTriggerChunk(bytes.empty() ? nullptr : bytes.data(), bytes.size(), chunk);
    if (reading.fault != ChunkFault::none) return 0;
    if (triggerChunkBytes(chunk) != bytes) std::abort();

    // The same parts with the paths taken out again: a chunk that reads back as just those.
    chunk.pathCount = 0;
    const std::vector<std::uint8_t> without = triggerChunkBytes(chunk);
    if (without.empty()) std::abort();
    TriggerChunk again;
    if (readTriggerChunk(without.data(), without.size(), again).fault != ChunkFault::none) std::abort();
    if (again.pathCount != 0 || again.valueCount != chunk.valueCount || again.tailBytes != chunk.tailBytes ||
        again.hasParameterPart != chunk.hasParameterPart)
        std::abort();
    if (chunk.valueCount > 0 && std::memcmp(again.valueBits, chunk.valueBits, 4 * chunk.valueCount) != 0) std::abort();
    return 0;
}
