// Drumlet2's sample paths: the sample part of its chunk, read and written by the engine's codec, so
// that the parts after it (and any a later version added) travel unchanged.
#include "lv2/StatePaths.h"

#include "trigger/engine/TriggerChunkCodec.h"

const StatePathRules kStatePathRules{kSlotCount, kMostPathBytes};

bool chunkPaths(const std::uint8_t* chunk, std::size_t size, std::vector<std::string>& paths) {
    TriggerChunk parts;
    if (readTriggerChunk(chunk, size, parts).fault != ChunkFault::none || !parts.hasSamplePart) return false;
    paths.clear();
    for (int k = 0; k < parts.pathCount; ++k) paths.emplace_back(parts.paths[k].text, parts.paths[k].length);
    return true;
}

bool replaceChunkPaths(std::vector<std::uint8_t>& chunk, const std::vector<std::string>& paths) {
    TriggerChunk parts;
    if (readTriggerChunk(chunk.data(), chunk.size(), parts).fault != ChunkFault::none || !parts.hasSamplePart) return false;
    if (paths.size() > static_cast<std::size_t>(kSlotCount)) return false;
    parts.pathCount = static_cast<int>(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (paths[k].size() > kMostPathBytes) return false;
        parts.paths[k] = {paths[k].data(), static_cast<std::uint32_t>(paths[k].size())};
    }
    // The parts point into the chunk, so the new one is written apart first.
    std::vector<std::uint8_t> written = triggerChunkBytes(parts);
    if (written.empty()) return false;
    chunk.swap(written);
    return true;
}
