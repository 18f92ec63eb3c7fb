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

// What a chunk holds after its sample part (the parameters the record has no room for).
inline std::vector<std::uint8_t> afterSamplePart(const std::vector<std::uint8_t>& chunk) {
    auto get32 = [&](std::size_t at) {
        return std::uint32_t(chunk[at]) | std::uint32_t(chunk[at + 1]) << 8 | std::uint32_t(chunk[at + 2]) << 16 |
               std::uint32_t(chunk[at + 3]) << 24;
    };
    std::size_t at = 260;
    if (chunk.size() < at + 12) return {};
    const std::uint32_t count = get32(at + 8);
    at += 12;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (chunk.size() < at + 4 || chunk.size() - at - 4 < get32(at)) return {};
        at += 4 + get32(at);
    }
    return std::vector<std::uint8_t>(chunk.begin() + static_cast<std::ptrdiff_t>(at), chunk.end());
}

// The plug-in's program record as it stands (parameters included), with splits when given, followed by
// the sample paths and the rest of its chunk; loaded with setChunk.
inline bool loadSamples(plughost::PluginInstance& plugin, const std::vector<std::string>& paths,
                        const std::vector<float>& splits = {}) {
    std::vector<std::uint8_t> chunk = plugin.getChunk(true);
    if (chunk.size() < 260) return false;
    const std::vector<std::uint8_t> rest = afterSamplePart(chunk);
    chunk.resize(260);
    for (std::size_t i = 0; i < splits.size() && i < 8; ++i) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof splits[i]);
        std::memcpy(&bits, &splits[i], 4);
        for (int b = 0; b < 4; ++b) chunk[196 + 4 * i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    chunk.insert(chunk.end(), {'D', 'R', 'S', 'P'});
    put32(chunk, 1);
    put32(chunk, static_cast<std::uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        put32(chunk, static_cast<std::uint32_t>(path.size()));
        chunk.insert(chunk.end(), path.begin(), path.end());
    }
    chunk.insert(chunk.end(), rest.begin(), rest.end());
    return plugin.setChunk(chunk, true);
}

}  // namespace drumlet
