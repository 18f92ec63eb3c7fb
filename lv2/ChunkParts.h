// A chunk travels between the editor and the audio instance, and from the audio thread to the
// worker and back, in parts of at most kChunkPartBytes: each hop goes through a buffer the host
// sized (an event port, the worker's queue), and a part that fits the smallest of them arrives
// whole. The receiver puts the parts together in order; one missing or out of order breaks the
// chunk, which is then dropped rather than loaded incomplete, and the parts of it still to come are
// passed over.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint32_t kChunkPartBytes = 2048;
// More than any chunk of the plug-ins; what claims more is refused before anything is allocated.
constexpr std::uint32_t kLargestChunk = 1u << 24;

class ChunkAssembly {
public:
    // Broken: this part broke the chunk (reported once); PassedOver: a later part of a broken one.
    enum class Result { Incomplete, Complete, Broken, PassedOver };

    // A part: size bytes at offset in a chunk of total bytes. A part at offset 0 begins a new chunk
    // and drops one still incomplete. Complete: the chunk waits in take().
    Result add(std::uint32_t offset, std::uint32_t total, const std::uint8_t* bytes, std::uint32_t size) {
        if (!bytes || size == 0 || total == 0 || total > kLargestChunk || size > total || offset > total - size) return broken();
        if (offset == 0) {
            data.clear();
            data.reserve(total);
            expected = total;
            passingOver = false;
        } else if (passingOver) {
            return Result::PassedOver;
        } else if (expected != total || offset != data.size()) {
            return broken();
        }
        data.insert(data.end(), bytes, bytes + size);
        if (data.size() < expected) return Result::Incomplete;
        expected = 0;
        return Result::Complete;
    }

    std::vector<std::uint8_t> take() {
        std::vector<std::uint8_t> chunk;
        chunk.swap(data);
        expected = 0;
        return chunk;
    }

private:
    Result broken() {
        data.clear();
        expected = 0;
        passingOver = true;
        return Result::Broken;
    }

    std::vector<std::uint8_t> data;
    std::uint32_t expected = 0;
    bool passingOver = false;
};
