// Samples for Drumlet2 in tests and benchmarks: WAV files written here, and the program chunk that
// makes a loaded Drumlet2 read them, as a host restoring a project does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/PluginInstance.h"
#include "trigger/engine/ProgramRecord.h"
#include "trigger/engine/TriggerChunkCodec.h"

namespace drumlet {

// A 32-bit float WAV of one or two channels at 44100 Hz.
inline bool writeSampleFile(const std::string& path, const std::vector<std::vector<float>>& channels,
                            double rate = 44100.0) {
    plughost::Audio audio;
    audio.sampleRate = rate;
    audio.channels = channels;
    std::string error;
    if (!plughost::writeFloatWav(path, audio, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

inline void put32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The plug-in's program chunk as it stands (parameters included), with splits when given and these
// sample paths in its sample part; loaded with setChunk.
inline bool loadSamples(plughost::PluginInstance& plugin, const std::vector<std::string>& paths,
                        const std::vector<float>& splits = {}) {
    const std::vector<std::uint8_t> own = plugin.getChunk(true);
    TriggerChunk chunk;
    if (readTriggerChunk(own.data(), own.size(), chunk).fault != ChunkFault::none || chunk.recordBytes != kChunkRecordBytes ||
        paths.size() > static_cast<std::size_t>(kSlotCount))
        return false;
    ProgramRecord record;
    std::memcpy(&record, chunk.record, sizeof record);
    for (std::size_t i = 0; i < splits.size() && i < static_cast<std::size_t>(kSplitCount); ++i) record.velocitySplits[i] = splits[i];
    chunk.record = reinterpret_cast<const std::uint8_t*>(&record);
    chunk.hasSamplePart = true;
    chunk.pathCount = static_cast<int>(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) chunk.paths[k] = {paths[k].data(), static_cast<std::uint32_t>(paths[k].size())};
    const std::vector<std::uint8_t> bytes = triggerChunkBytes(chunk);
    return !bytes.empty() && plugin.setChunk(bytes, true);
}

}  // namespace drumlet
