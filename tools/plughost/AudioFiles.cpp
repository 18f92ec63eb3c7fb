/*
 * Moves audio between files and one float vector per channel. Reading tries the WAV reader and
 * then the AIFF reader, and copies their arrays without the guard sample. Writing puts out a
 * 44-byte header field by field and then all samples in one interleaved block. Both return false
 * on failure and fill the message only when error is not null.
 */
#include "tools/plughost/AudioFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "trigger/samples/SampleReaders.h"

namespace plughost {

namespace {

// Shifts fix the byte order as least significant first, whatever the machine: 0x01020304 is
// written as 04 03 02 01.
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

// The plug-in's own readers, so that a file renders here exactly as Drumlet2 would load it as a sample.
bool readAudioFile(const std::string& path, Audio& audio, std::string* error) {
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    double rate = readWavFile(path.c_str(), frames, left, right);
    // A rate of 0 means the reader refused the file, so the second format is tried only then.
    if (rate == 0.0) rate = readAiffFile(path.c_str(), frames, left, right);
    if (rate == 0.0) {
        if (error) *error = "cannot read " + path + " as a WAV or AIFF file of one or two channels";
        return false;
    }
    // Past the leading guard zero, the frames.
    audio.sampleRate = rate;
    audio.channels.clear();
    // For a mono file right stays null and is skipped, so the channel count follows from the
    // arrays delivered.
    for (float* channel : {left, right}) {
        if (!channel) continue;
        audio.channels.emplace_back(channel + 1, channel + 1 + frames);
        // The arrays belong to the caller once a reader succeeds, so each is freed after its copy.
        delete[] channel;
    }
    return true;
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
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36. With 1000 stereo frames, dataBytes is 8000 and this is 8036.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    // Format tag 3 is IEEE float; 1 would make readers take the samples as integers.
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
    // fclose comes first in the test so that the file is closed even after a short write, and its
    // result counts because buffered bytes may only reach the disk there.
    if (std::fclose(f) != 0 || !ok) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace plughost
