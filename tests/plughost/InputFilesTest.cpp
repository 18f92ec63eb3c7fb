// What plughost reads: only regular files, each no larger than its kind can be, refused with a
// message before anything is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "tests/plughost/RunPlughost.h"
#include "tools/plughost/Commands.h"

namespace {

// Hands plughost pipes, devices and files of chosen lengths through the options that name an
// input, and matches the exit status and the message. The inputs are made once, in a temporary
// folder that the tests share through a static path, and removed after the last test. The tests
// also look for the output names they passed, which must not exist afterwards.
class InputFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The random suffix keeps two runs at the same time from sharing a folder, which the first
        // to finish would delete.
        folder = std::filesystem::temp_directory_path() / ("plughost-inputs-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        // Nothing writes to this pipe, so a plain open for reading would block: a command that
        // opened it before looking at its type would hang here.
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
        // Sparse files: their length is what counts, and nothing is written to disk.
        for (auto [name, length] : {std::pair{"chunk-over", plughost::kMaxChunkFileBytes + 1},
                                    {"chunk-limit", plughost::kMaxChunkFileBytes},
                                    {"midi-over", plughost::kMaxMidiFileBytes + 1},
                                    {"audio-over", plughost::kMaxAudioFileBytes + 1},
                                    {"five-gigabytes", std::int64_t{5} << 30}}) {
            // resize_file needs a file that exists, so an empty one is created and closed first.
            std::FILE* f = std::fopen(path(name).c_str(), "wb");
            ASSERT_TRUE(f);
            std::fclose(f);
            std::filesystem::resize_file(path(name), static_cast<std::uintmax_t>(length));
        }
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    // Static, like the folder, because the suite's set-up calls it before there is a test object.
    static std::string path(const std::string& name) { return (folder / name).string(); }

    static std::filesystem::path folder;
};

std::filesystem::path InputFiles::folder;

TEST_F(InputFiles, PipesDevicesAndOversizedFilesAreRefusedBeforeReading) {
    // Both prefixes end in a space, so that a case only appends the option under test.
    const std::string render = std::string("render ") + DRUMLET2_PATH + " --seconds 0.1 --out " + path("out.wav") + " ";
    const std::string load = std::string("chunk ") + DRUMLET2_PATH + " ";
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The messages are parts of the output, with limits and lengths written out. Five gigabytes is
    // 5 * 2^30 = 5368709120, which does not fit 32 bits: a length cut to 32 bits would print as
    // 1073741824 and fail the match.
    const Case cases[] = {
        {render + "--chunk " + path("fifo"), "fifo is not a regular file"},
        {render + "--chunk /dev/zero", "/dev/zero is not a regular file"},
        {render + "--chunk " + path("chunk-over"), "bytes, too large for a chunk (at most 16777216 bytes)"},
        {render + "--chunk " + path("five-gigabytes"), "is 5368709120 bytes, too large for a chunk"},
        {render + "--program-chunk " + path("fifo"), "fifo is not a regular file"},
        {render + "--program-chunk " + path("chunk-over"), "too large for a chunk"},
        {load + "--load " + path("fifo"), "fifo is not a regular file"},
        {load + "--load /dev/zero", "/dev/zero is not a regular file"},
        {load + "--load " + path("five-gigabytes"), "too large for a chunk"},
        {render + "--midi " + path("fifo"), "fifo is not a regular file"},
        {render + "--midi /dev/zero", "/dev/zero is not a regular file"},
        {render + "--midi " + path("midi-over"), "bytes, too large for a MIDI file (at most 4194304 bytes)"},
        {render + "--sample " + path("fifo"), "fifo is not a regular file"},
        {render + "--sample /dev/zero", "/dev/zero is not a regular file"},
        {render + "--sample " + path("audio-over"), "too large for a sample (at most 4294967303 bytes)"},
        {render + "--in " + path("fifo"), "fifo is not a regular file"},
        {render + "--in /dev/zero", "/dev/zero is not a regular file"},
        {render + "--in " + path("five-gigabytes"), "too large for an audio file"},
        {load + "--save " + path("saved") + " --sample " + path("fifo"), "fifo is not a regular file"},
        {render + "--sample " + path("missing.wav"), "cannot read " + path("missing.wav")},
        {"info " + path("fifo"), "fifo: not a regular file"},
        // At the limit the file is read, and the plug-in judges it.
        {render + "--chunk " + path("chunk-limit"), "the plug-in refused the chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PlughostResult result = runPlughost(c.arguments);
        // Either failing status will do, as the cases stop at different stages; the message tells
        // which refusal it was.
        EXPECT_TRUE(result.status == 1 || result.status == 2) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
    // Once after the loop is enough: the renders share one output name, so a file left by an
    // earlier case would still be there.
    EXPECT_FALSE(std::filesystem::exists(path("out.wav")));
    EXPECT_FALSE(std::filesystem::exists(path("saved")));
}

// 12174 s is 536873400 frames, 2493 over the limit, while 12173 s is 536829300 and would fit, so
// this is the shortest whole number of seconds to be refused.
TEST_F(InputFiles, ARenderLongerThanAWavFileCanHoldIsRefusedBeforeItStarts) {
    // 536870905 frames fill a two-channel float WAV's 32-bit sizes: 12173.9 seconds at 44.1 kHz.
    const PlughostResult result = runPlughost(std::string("render ") + DRUMLET2_PATH + " --seconds 12174 --out " +
                              path("long.wav"));
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("longer than a WAV file can hold"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(path("long.wav")));
}

}  // namespace
