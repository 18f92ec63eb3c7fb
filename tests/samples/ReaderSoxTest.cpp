// The readers on files that sox wrote, compared sample by sample with sox's own decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/SampleBytes.h"
#include "trigger/samples/SampleSlot.h"

namespace {

// Has sox synthesise short audio files, decodes them again with sox as the reference, and checks
// that the program's own readers arrive at the same samples. The first test walks the format table
// in mono and stereo and loads each file into a SampleSlot; the second sends two files through the
// plughost executable and reads back the WAV it renders. Commands go through the shell, hence the
// single quotes around paths, and a zero status counts as success. Each file must be written
// before soxDecode reads it, and both tests keep their files in a ScratchFolder.
int run(const std::string& command) { return std::system(command.c_str()); }

// sox's decoding of a file, interleaved floats.
std::vector<float> soxDecode(const std::string& path) {
    // Stays empty if the pipe cannot be opened or sox delivers nothing, so callers have to check
    // the size before they index the result.
    std::vector<float> values;
    // Raw f32 output has no header, so the bytes can be read straight into floats.
    std::FILE* pipe = popen(("sox '" + path + "' -t f32 -").c_str(), "r");
    if (!pipe) return values;
    float buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, sizeof(float), 4096, pipe)) > 0) values.insert(values.end(), buffer, buffer + got);
    pclose(pipe);
    return values;
}

struct Format {
    const char* name;
    const char* extension;
    const char* soxOptions;
    // The tag is stored low byte first: {0xFE, 0xFF} is 0xFFFE, the extensible tag.
    unsigned char expectedTag[2];  // WAV format tag at byte 20, or 0 0 for AIFF
};

const Format kFormats[] = {
    {"wav u8", "wav", "-b 8 -e unsigned-integer", {1, 0}},
    {"wav s16", "wav", "-b 16 -e signed-integer", {1, 0}},
    {"wav s24", "wav", "-b 24 -e signed-integer", {0xFE, 0xFF}},
    {"wav s32", "wav", "-b 32 -e signed-integer", {0xFE, 0xFF}},
    {"wav f32", "wav", "-b 32 -e floating-point", {3, 0}},
    {"wav f64", "wav", "-b 64 -e floating-point", {3, 0}},
    {"aiff 8", "aiff", "-t aiff -b 8 -e signed-integer", {0, 0}},
    {"aiff 16", "aiff", "-t aiff -b 16 -e signed-integer", {0, 0}},
    {"aiff 24", "aiff", "-t aiff -b 24 -e signed-integer", {0, 0}},
    {"aiff 32", "aiff", "-t aiff -b 32 -e signed-integer", {0, 0}},
    {"aifc fl32", "aifc", "-t aifc -b 32 -e floating-point", {0, 0}},
    {"aifc fl64", "aifc", "-t aifc -b 64 -e floating-point", {0, 0}},
};

TEST(SoxFiles, EveryAcceptedFormatMatchesSoxDecoding) {
    ScratchFolder folder;
    for (const Format& format : kFormats) {
        for (int channels : {1, 2}) {
            const std::string name = std::string(format.name) + (channels == 1 ? " mono" : " stereo");
            SCOPED_TRACE(name);
            // Tying the rate to the channel count runs every format at two rates without another
            // loop.
            const double rate = channels == 1 ? 22050.0 : 48000.0;
            // The name carries only channels and extension, so a later format with the same
            // extension overwrites the file; each must be fully checked within its own pass.
            const std::string path = folder.file("sample-" + std::to_string(channels) + "." + format.extension);
            // A sweep and noise, well inside full scale; no dither, so the file holds what sox decodes.
            const std::string command = "sox -D -n -r " + std::to_string(static_cast<int>(rate)) + " -c " +
                                        std::to_string(channels) + " " + format.soxOptions + " '" + path +
                                        "' synth 0.3 sine 300-5000 whitenoise gain -3";
            ASSERT_EQ(run(command), 0);
            const std::vector<float> expected = soxDecode(path);
            // Catches an empty or cut-off decoding: 0.3 s gives 6615 values in mono at 22050 Hz
            // and 28800 in stereo at 48000 Hz.
            ASSERT_GT(expected.size(), 1000u);

            SampleSlot slot;
            EXPECT_EQ(slot.loadFile(path.c_str()), rate);
            // Fatal, as are the channel checks below, because the comparison loop indexes both
            // sides by these counts.
            ASSERT_EQ(slot.frameCount * channels, static_cast<int32>(expected.size()));
            ASSERT_EQ(slot.channelData[1] != nullptr, channels == 2);
            ASSERT_NE(slot.peakOverview[0], nullptr);
            EXPECT_EQ(slot.peakOverview[1] != nullptr, channels == 2);
            // Keeps only the largest difference, so a bad file gives one failure, not thousands.
            // Between 0.5 and 1 neighbouring floats lie about 6e-8 apart, so the limit of 1e-7
            // admits one step but not two.
            float worst = 0.0f;
            // Frame i sits at index i + 1, after a leading zero.
            for (int32 i = 0; i < slot.frameCount; ++i)
                for (int c = 0; c < channels; ++c)
                    worst = std::max(worst, std::fabs(slot.channelData[c][i + 1] - expected[i * channels + c]));
            // sox decodes through 32-bit integers, which is where the floats may differ at all.
            EXPECT_LE(worst, 1e-7f);
            // The zeros around the audio must survive loading: with 6615 frames the data fills 1
            // to 6615, and indices 0 and 6618 are checked.
            EXPECT_EQ(slot.channelData[0][0], 0.0f);
            EXPECT_EQ(slot.channelData[0][slot.frameCount + 3], 0.0f);

            if (format.expectedTag[0] || format.expectedTag[1]) {
                // The file is the layout the table means (sox writes wider integers as extensible).
                std::FILE* f = std::fopen(path.c_str(), "rb");
                // 22 bytes reach just past the two tag bytes at offsets 20 and 21.
                unsigned char header[22] = {};
                ASSERT_EQ(std::fread(header, 1, 22, f), 22u);
                std::fclose(f);
                EXPECT_EQ(header[20], format.expectedTag[0]);
                EXPECT_EQ(header[21], format.expectedTag[1]);
            }
        }
    }
}

// plughost reads its input with the same readers: an AIFF-C float file and a 24-bit WAV pass through
// the dry path unchanged.
TEST(SoxFiles, PlughostReadsItsInputWithTheReaders) {
    ScratchFolder folder;
    for (const char* options : {"-t aifc -b 32 -e floating-point", "-t wav -b 24 -e signed-integer"}) {
        SCOPED_TRACE(options);
        // The input name has no extension, so its format has to be recognised from the content.
        const std::string in = folder.file("in"), out = folder.file("out.wav");
        // Different tones left and right make swapped channels show up.
        ASSERT_EQ(run(std::string("sox -D -n -r 32000 -c 2 ") + options + " '" + in + "' synth 0.1 sine 300 sine 700"), 0);
        const std::vector<float> expected = soxDecode(in);
        ASSERT_EQ(run(std::string(PLUGHOST_PATH) + " render " + DRUMLET2_PATH + " --in '" + in + "' --out '" + out +
                      "' --set 'Dry Level=0.5' --set 'Wet Level=0'"),
                  0);
        int32 frames = 0;
        float* left = nullptr;
        float* right = nullptr;
        const double rate = readWavFile(out.c_str(), frames, left, right);
        const Decoded rendered = takeArrays(rate, frames, left, right);
        EXPECT_EQ(rendered.rate, 32000.0);
        // Two interleaved values per frame; fatal because the loop indexes expected by the
        // rendered length.
        ASSERT_EQ(static_cast<size_t>(rendered.frames) * 2, expected.size());
        for (int32 i = 0; i < rendered.frames; ++i) {
            // Exact equality, without the tolerance of the first test: the dry path may not alter
            // a single bit of the value.
            ASSERT_EQ(rendered.left[i], expected[2 * i]) << i;
            ASSERT_EQ(rendered.right[i], expected[2 * i + 1]) << i;
        }
    }
}

}  // namespace
