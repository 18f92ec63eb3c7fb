// Sample files written byte by byte, for the cases no tool writes, and small helpers around them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "trigger/samples/SampleFile.h"
#include "trigger/samples/SampleReaders.h"

using Bytes = std::vector<unsigned char>;

// Writes the low n bytes of v, lowest first; higher bytes are dropped. 0x1234 with n = 2 gives 34
// 12.
inline void appendLE(Bytes& b, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
inline void appendBE(Bytes& b, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// The terminating zero is left out, so a four-character id takes exactly four bytes.
inline void appendText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }
inline void appendBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk with its pad byte; size overrides the declared size when not negative.
inline Bytes chunk(const char* id, const Bytes& content, bool bigEndian, std::int64_t size = -1) {
    Bytes b;
    appendText(b, id);
    // An override changes only the size field. The content and its padding still follow the real
    // length, so a test can declare a size that disagrees with the data.
    const std::uint64_t declared = size < 0 ? content.size() : static_cast<std::uint64_t>(size);
    bigEndian ? appendBE(b, declared, 4) : appendLE(b, declared, 4);
    appendBytes(b, content);
    // Chunks start at even offsets; the pad byte is not counted in the declared size.
    if (content.size() & 1) b.push_back(0);
    return b;
}

// Byte rate and frame size are derived from the other fields: 2 channels of 16 bits at 44100 give
// 176400 and 4. The division bits / 8 rounds down, so 12 bits count as one byte.
inline Bytes fmtContent(int tag, int channels, std::uint32_t rate, int bits) {
    Bytes b;
    appendLE(b, tag, 2);
    appendLE(b, channels, 2);
    appendLE(b, rate, 4);
    appendLE(b, rate * channels * (bits / 8), 4);
    appendLE(b, channels * (bits / 8), 2);
    appendLE(b, bits, 2);
    return b;
}

inline Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    for (const Bytes& c : chunks) appendBytes(body, c);
    Bytes b;
    appendText(b, "RIFF");
    // The extra 4 covers the WAVE word; the id and the size field itself are not counted.
    appendLE(b, body.size() + 4, 4);
    appendText(b, "WAVE");
    appendBytes(b, body);
    return b;
}

// The big-endian counterpart of riff(). type must be four characters long, because the size
// reserves 4 bytes for it.
inline Bytes form(const char* type, const std::vector<Bytes>& chunks) {
    Bytes body;
    for (const Bytes& c : chunks) appendBytes(body, c);
    Bytes b;
    appendText(b, "FORM");
    appendBE(b, body.size() + 4, 4);
    appendText(b, type);
    appendBytes(b, body);
    return b;
}

inline const Bytes kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// Without compression the content is 18 bytes, as plain AIFF has it. With compression, the
// four-character code and then name follow; name is appended as given, including any length byte
// it needs.
inline Bytes commContent(int channels, std::uint32_t frames, int bits, const Bytes& rate = kRate44100,
                         const char* compression = nullptr, const Bytes& name = {}) {
    Bytes b;
    appendBE(b, channels, 2);
    appendBE(b, frames, 4);
    appendBE(b, bits, 2);
    appendBytes(b, rate);
    if (compression) {
        appendText(b, compression);
        appendBytes(b, name);
    }
    return b;
}

// The offset is only declared: no filler is inserted, so data must itself begin with the bytes to
// be skipped.
inline Bytes ssndContent(const Bytes& data, std::uint32_t offset = 0) {
    Bytes b;
    appendBE(b, offset, 4);
    appendBE(b, 0, 4);
    appendBytes(b, data);
    return b;
}

// What a reader delivered, with the arrays' guard zeros checked and the arrays released.
struct Decoded {
    double rate = 0.0;
    // Stays -1 for a refused file, which tells it apart from an accepted file of zero frames.
    int32 frames = -1;
    bool stereo = false;
    bool guardsZero = true;
    std::vector<float> left, right;
};

// Takes ownership of the arrays, which must come from new[]. Each holds frames + 4 values: one
// guard before the sound and three after it. With 64 frames the sound is at 1 to 64 and the guards
// are at 0, 65, 66 and 67.
inline Decoded takeArrays(double rate, int32 frames, float* left, float* right) {
    Decoded d;
    d.rate = rate;
    if (rate == 0.0) {
        d.guardsZero = left == nullptr && right == nullptr;  // a refused file delivers nothing
        return d;
    }
    d.frames = frames;
    d.stereo = right != nullptr;
    for (float* channel : {left, right}) {
        if (!channel) continue;
        d.guardsZero = d.guardsZero && channel[0] == 0.0f && channel[frames + 1] == 0.0f &&
                       channel[frames + 2] == 0.0f && channel[frames + 3] == 0.0f;
        (channel == left ? d.left : d.right).assign(channel + 1, channel + 1 + frames);
        delete[] channel;
    }
    return d;
}

// The arrays start out null, so a reader that refuses the file and leaves them untouched passes
// the check in takeArrays().
inline Decoded decodeWav(const Bytes& bytes) {
    SampleFile file;
    file.openMemory(bytes.data(), bytes.size());
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    const double rate = readWav(file, "memory", frames, left, right);
    return takeArrays(rate, frames, left, right);
}

inline Decoded decodeAiff(const Bytes& bytes) {
    SampleFile file;
    file.openMemory(bytes.data(), bytes.size());
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    const double rate = readAiff(file, frames, left, right);
    return takeArrays(rate, frames, left, right);
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A 16-bit mono WAV: a short decaying tone at the given rate.
inline Bytes toneWav(std::uint32_t rate, int frames = 64, int channels = 1) {
    // Each channel climbs from -8000 to 6000 in steps of 2000 and repeats every 8 frames. Adding c
    // makes the channels differ by one step, so swapped channels show.
    Bytes data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) appendLE(data, static_cast<std::uint16_t>((i % 8) * 2000 - 8000 + c), 2);
    return riff({chunk("fmt ", fmtContent(1, channels, rate, 16), false), chunk("data", data, false)});
}
