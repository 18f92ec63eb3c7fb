/*
 * Reads WAV and AIFF files into one float array per channel, and writes such arrays as a float
 * WAV. readInputAudio loads a file through readAudioFile and then holds its length against what
 * promisedFrames finds in the chunk headers, to notice a file that was cut short. writeFloatWav
 * builds the header in memory, sends the samples after it in stretches and commits at the end. The
 * functions share no state, and their messages are stored only where error is not null.
 */
#include "tools/plughost/AudioFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/File.h"
#include "platform/OutputFile.h"
#include "trigger/samples/SampleReaders.h"

namespace plughost {

namespace {

// at is taken by reference and left behind the bytes written, so that successive calls lay the
// fields out one after another, lowest byte first.
void put32(unsigned char*& at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *at++ = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char*& at, std::uint16_t v) {
    *at++ = static_cast<unsigned char>(v);
    *at++ = static_cast<unsigned char>(v >> 8);
}

std::uint32_t little(const unsigned char* b, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
}
std::uint32_t big(const unsigned char* b, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
    return v;
}

}  // namespace

// The plug-in's own readers, so that a file renders here exactly as Drumlet2 would load it as a sample.
bool readAudioFile(const std::string& path, Audio& audio, std::string* error) {
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    double rate = readWavFile(path.c_str(), frames, left, right);
    if (rate == 0.0) rate = readAiffFile(path.c_str(), frames, left, right);
    // A rate of 0 is how both readers refuse a file. audio has not been touched yet, so it keeps
    // its old content.
    if (rate == 0.0) {
        if (error) *error = "cannot read " + path + " as a WAV or AIFF file of one or two channels";
        return false;
    }
    // Past the leading guard zero, the frames.
    audio.sampleRate = rate;
    audio.channels.clear();
    for (float* channel : {left, right}) {
        // right stays null for a mono file, which then gets a single channel. The arrays that are
        // set belong to this function, which deletes them once copied.
        if (!channel) continue;
        audio.channels.emplace_back(channel + 1, channel + 1 + frames);
        delete[] channel;
    }
    return true;
}

// Only the chunk headers are read, in the order the readers walk them: a WAV's data chunk may come
// before its format, so both are looked for to the end; AIFF counts its frames in COMM.
std::uint64_t promisedFrames(const std::string& path) {
    platform::File file;
    unsigned char head[12];
    if (!file.open(path.c_str()) || file.read(head, 12) != 12) return 0;
    const bool wav = std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 &&
                      (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!wav && !aiff) return 0;
    std::uint64_t frameBytes = 0, dataBytes = 0;
    bool haveData = false;
    for (std::int64_t at = 12; at + 8 <= file.length();) {
        unsigned char chunk[8 + 16];  // the header and the start of the content
        if (!file.seek(at)) break;
        // Near the end of the file fewer than 24 bytes may come. Eight are enough for the chunk's
        // header; COMM and the format check below that their own fields arrived.
        const std::int32_t got = file.read(chunk, sizeof chunk);
        if (got < 8) break;
        const std::uint32_t size = wav ? little(chunk + 4, 4) : big(chunk + 4, 4);
        const unsigned char* content = chunk + 8;
        if (aiff && std::memcmp(chunk, "COMM", 4) == 0) return got >= 8 + 6 ? big(content + 2, 4) : 0;
        // A frame is the channels times the sample width in whole bytes: two channels of 24 bits
        // make 6.
        if (wav && std::memcmp(chunk, "fmt ", 4) == 0 && got >= 8 + 16)
            frameBytes = std::uint64_t{little(content + 2, 2)} * ((little(content + 14, 2) + 7) / 8);
        // Only the first data chunk counts. Its size is taken as the header states it, even where
        // the file ends sooner, since that difference is what readInputAudio looks for.
        if (wav && std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            haveData = true;
            dataBytes = size;
        }
        if (frameBytes > 0 && haveData) break;
        at += 8 + std::int64_t{size} + (size & 1);
    }
    if (!haveData || frameBytes == 0 || dataBytes == 0xFFFFFFFF) return 0;
    // A partial frame at the end is dropped: 1003 bytes in frames of 4 give 250.
    return dataBytes / frameBytes;
}

bool readInputAudio(const std::string& path, Audio& audio, bool strict, std::string* error) {
    if (!readAudioFile(path, audio, error)) return false;
    const std::uint64_t promised = promisedFrames(path);
    // A promise of 0 means the header gave no figure, and passes here, as does a file that holds
    // more than promised.
    if (promised <= audio.frames()) return true;
    const std::string cut = path + " is cut short: its header promises " + std::to_string(promised) +
                            " frames, it holds " + std::to_string(audio.frames());
    if (strict) {
        if (error) *error = cut + " (refused with --strict)";
        return false;
    }
    std::fprintf(stderr, "plughost: warning: %s; those are read\n", cut.c_str());
    return true;
}

bool writeFloatWav(const std::string& path, const Audio& audio, std::string* error) {
    const std::uint32_t channels = static_cast<std::uint32_t>(audio.channels.size());
    const std::uint32_t frames = static_cast<std::uint32_t>(audio.frames());
    // These sizes are 32 bits wide, so a stereo render must stay within kMaxStereoFloatWavFrames
    // or they wrap. 1000 stereo frames give 8000 bytes here and a RIFF size of 8050.
    const std::uint32_t dataBytes = frames * channels * 4;
    const std::uint32_t rate = static_cast<std::uint32_t>(audio.sampleRate);
    // The fields below must fill this exactly: 12 bytes up to "WAVE", 26 of format chunk, 12 of
    // fact chunk and 8 of data header make 58. A field added here needs the constant changed too.
    unsigned char header[kFloatWavHeaderBytes];
    unsigned char* at = header;
    std::memcpy(at, "RIFF", 4), at += 4;
    put32(at, static_cast<std::uint32_t>(kFloatWavHeaderBytes - 8) + dataBytes);
    std::memcpy(at, "WAVEfmt ", 8), at += 8;
    put32(at, 18);
    put16(at, 3);  // IEEE float
    put16(at, static_cast<std::uint16_t>(channels));
    put32(at, rate);
    put32(at, rate * channels * 4);
    put16(at, static_cast<std::uint16_t>(channels * 4));
    put16(at, 32);
    put16(at, 0);  // no extension
    std::memcpy(at, "fact", 4), at += 4;
    put32(at, 4);
    put32(at, frames);
    std::memcpy(at, "data", 4), at += 4;
    put32(at, dataBytes);

    std::string message;
    platform::OutputFile file;
    bool ok = file.open(path, message) && file.write(header, sizeof header, message);
    // Interleaved a stretch at a time, so that a long render needs no second copy of itself. Float
    // bytes are written as the machine holds them: every target here is little-endian.
    constexpr std::uint32_t kStretch = 16384;
    std::vector<float> interleaved(static_cast<size_t>(std::min(frames, kStretch)) * channels);
    for (std::uint32_t start = 0; ok && start < frames; start += kStretch) {
        // The last stretch takes what is left: 40000 frames go out as 16384, 16384 and 7232. With
        // no frames the loop does not run and only the header is written.
        const std::uint32_t n = std::min(kStretch, frames - start);
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t c = 0; c < channels; ++c) interleaved[i * channels + c] = audio.channels[c][start + i];
        ok = file.write(interleaved.data(), static_cast<size_t>(n) * channels * 4, message);
    }
    // Reached with ok only after the header and every stretch were written; the first failure ends
    // the loop and its message is the one passed on.
    if (ok) ok = file.commit(message);
    if (!ok && error) *error = message;
    return ok;
}

}  // namespace plughost
