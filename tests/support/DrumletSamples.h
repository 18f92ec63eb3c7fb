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

// The plug-in's program record as it stands (parameters included), with splits when given, followed by
// the sample paths; loaded with setChunk.
inline bool loadSamples(plughost::PluginInstance& plugin, const std::vector<std::string>& paths,
                        const std::vector<float>& splits = {}) {
    std::vector<std::uint8_t> chunk = plugin.getChunk(true);
    if (chunk.size() < 260) return false;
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
    return plugin.setChunk(chunk, true);
}

}  // namespace drumlet
