// Audio files of the command-line host: reading the input, writing 32-bit float WAV output.
#pragma once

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
bool writeFloatWav(const std::string& path, const Audio& audio, std::string* error);

}  // namespace plughost
