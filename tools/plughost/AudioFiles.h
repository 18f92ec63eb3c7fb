// Audio files of the command-line host: reading the input, writing 32-bit float WAV output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

struct Audio {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;  // one array per channel, equal lengths
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Reads a WAV or AIFF file with the sample readers; false with a message when they refuse it.
bool readAudioFile(const std::string& path, Audio& audio, std::string* error);

// The frames a WAV or AIFF file's header promises: the data chunk's size over the size of a frame,
// or AIFF's frame count. 0 when it gives none, as a streaming writer's size of all ones does.
std::uint64_t promisedFrames(const std::string& path);

// An input of a command: readAudioFile, and when the header promises more frames than the file holds,
// a warning on standard error with both numbers, or with strict, false with them in the message.
bool readInputAudio(const std::string& path, Audio& audio, bool strict, std::string* error);

// The float WAV written: a format chunk with its extension size and a fact chunk before the samples,
// as the WAV rules have it for samples that are not integers.
constexpr std::uint64_t kFloatWavHeaderBytes = 58;
// The most frames of two channels its 32-bit RIFF size can count.
constexpr std::uint64_t kMaxStereoFloatWavFrames = (0xFFFFFFFFull - (kFloatWavHeaderBytes - 8)) / 8;
constexpr std::uint64_t floatWavBytes(std::uint64_t channels, std::uint64_t frames) {
    return kFloatWavHeaderBytes + channels * frames * 4;
}

// Written whole or not at all (see WholeFile.h); false with a message naming the file and the error.
bool writeFloatWav(const std::string& path, const Audio& audio, std::string* error);

}  // namespace plughost
