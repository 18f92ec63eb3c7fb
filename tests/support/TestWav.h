// 16-bit PCM WAV files written by the tests, and a scratch folder for them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

// Writes frames of channels (1 or 2) at rate; value(frame, channel) in -1..1.
inline bool writeWav(const std::string& path, int channels, int frames, const std::function<double(int, int)>& value,
                     std::uint32_t rate = 44100) {
    std::vector<unsigned char> b;
    const auto le = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The 36 bytes are the WAVE word (4), the fmt chunk with its header (24) and the data header
    // (8). 100 mono frames make 200 data bytes and a size of 236.
    le(36 + dataBytes, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4);
    le(1, 2);
    le(static_cast<std::uint32_t>(channels), 2);
    le(rate, 4);
    le(rate * static_cast<std::uint32_t>(channels) * 2, 4);
    le(static_cast<std::uint32_t>(channels) * 2, 2);
    le(16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    le(dataBytes, 4);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            // Clamped first, since a value beyond full scale would wrap around to the opposite
            // sign in 16 bits.
            const double v = std::fmax(-1.0, std::fmin(1.0, value(f, c)));
            // Scaling by 32767 keeps both ends symmetric: -1.0 becomes -32767.
            le(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lrint(v * 32767.0))) & 0xffffu, 2);
        }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), file) == b.size();
    // fclose writes out what is still buffered, so it can fail too. It is called first so that the
    // file is closed even after a short write.
    return std::fclose(file) == 0 && ok;
}
