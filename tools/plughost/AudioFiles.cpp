#include "tools/plughost/AudioFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plughost {

namespace {

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put32(std::FILE* f, std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, std::uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

}  // namespace

// A small reader of 16-bit and float WAV, enough for the host until it shares the plug-in's readers.
bool readAudioFile(const std::string& path, Audio& audio, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    auto fail = [&](const char* why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return fail("not a WAV file");
    unsigned format = 0, channels = 0, bits = 0;
    double rate = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint32_t size = le32(&bytes[pos + 4]);
        const size_t body = pos + 8;
        const size_t available = bytes.size() - body;
        const size_t length = size < available ? size : available;
        if (!std::memcmp(&bytes[pos], "fmt ", 4) && length >= 16) {
            format = le16(&bytes[body]);
            channels = le16(&bytes[body + 2]);
            rate = le32(&bytes[body + 4]);
            bits = le16(&bytes[body + 14]);
            if (format == 0xFFFE && length >= 26) format = le16(&bytes[body + 24]);
        } else if (!std::memcmp(&bytes[pos], "data", 4)) {
            if (channels == 0 || (format != 1 && format != 3)) return fail("unsupported format");
            if (!((format == 1 && bits == 16) || (format == 3 && bits == 32))) return fail("unsupported sample width");
            const size_t frameBytes = channels * (bits / 8);
            const size_t frames = length / frameBytes;
            audio.sampleRate = rate;
            audio.channels.assign(channels, std::vector<float>(frames));
            for (size_t i = 0; i < frames; ++i)
                for (unsigned c = 0; c < channels; ++c) {
                    const unsigned char* p = &bytes[body + i * frameBytes + c * (bits / 8)];
                    float value;
                    if (format == 1) {
                        value = static_cast<std::int16_t>(le16(p)) / 32768.0f;
                    } else {
                        std::uint32_t raw = le32(p);
                        std::memcpy(&value, &raw, 4);
                    }
                    audio.channels[c][i] = value;
                }
            return true;
        }
        pos = body + size + (size & 1);
    }
    return fail("no audio data");
}

bool writeFloatWav(const std::string& path, const Audio& audio, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    const std::uint32_t channels = static_cast<std::uint32_t>(audio.channels.size());
    const std::uint32_t frames = static_cast<std::uint32_t>(audio.frames());
    const std::uint32_t dataBytes = frames * channels * 4;
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 3);
    put16(f, static_cast<std::uint16_t>(channels));
    put32(f, static_cast<std::uint32_t>(audio.sampleRate));
    put32(f, static_cast<std::uint32_t>(audio.sampleRate) * channels * 4);
    put16(f, static_cast<std::uint16_t>(channels * 4));
    put16(f, 32);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    std::vector<float> interleaved(static_cast<size_t>(frames) * channels);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c) interleaved[i * channels + c] = audio.channels[c][i];
    // Float bytes are written as the machine holds them: every target here is little-endian.
    const bool ok = std::fwrite(interleaved.data(), 4, interleaved.size(), f) == interleaved.size();
    if (std::fclose(f) != 0 || !ok) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace plughost
