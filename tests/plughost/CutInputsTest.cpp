// Inputs that hold less than their headers promise: a WAV or AIFF cut inside its samples, a MIDI file
// cut after its header or short of the tracks it declares. Each is read with a warning giving both
// numbers, or refused with --strict, and then nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/MidiFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kPlugin = std::string(" ") + DRUMLET2_PATH + " ";
constexpr std::uintmax_t kPromised = 352800, kHeld = 239;  // 8 s at 44.1 kHz, and what is left

Bytes midiHeader(int tracks) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
            0, 96};
}

Bytes withTracks(Bytes file, int count, const char* tag = "MTrk") {
    for (int k = 0; k < count; ++k) {
        file.insert(file.end(), tag, tag + 4);
        file.insert(file.end(), {0, 0, 0, 8, 0x00, 0x90, 36, 100, 0x60, 0x80, 36, 0});
    }
    return file;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(CutInputs, AudioCutInsideItsSamplesIsSaidSoOrRefused) {
    ScratchFolder folder;
    const std::string wav = folder.file("cut.wav"), aiff = folder.file("cut.aif"), out = folder.file("out");
    // 16-bit mono with the samples last: the cut leaves the header and the first frames.
    for (const std::string& path : {wav, aiff}) {
        ASSERT_EQ(runCommand("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 8 sine 100 2>&1").status, 0);
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - (kPromised - kHeld) * 2);
    }
    const std::string said = " is cut short: its header promises 352800 frames, it holds 239";
    for (const std::string& input : {wav, aiff}) {
        const std::string commands[] = {
            "render" + kPlugin + "--in '" + input + "' --out '" + out + "'",
            "analyze" + kPlugin + "--in '" + input + "' --png '" + out + "'",
            "editor" + kPlugin + "--in '" + input + "' --png '" + out + "'",
        };
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            const PlughostResult read = runPlughost(command);
            EXPECT_EQ(read.status, 0) << read.output;
            EXPECT_NE(read.output.find("warning: " + input + said), std::string::npos) << read.output;
            EXPECT_TRUE(std::filesystem::remove(out));

            const PlughostResult refused = runPlughost(command + " --strict");
            EXPECT_TRUE(refused.status == 1 || refused.status == 2) << refused.output;
            EXPECT_NE(refused.output.find(input + said + " (refused with --strict)"), std::string::npos)
                << refused.output;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    // What is whole raises no word, strict or not.
    ASSERT_EQ(runCommand("sox -n -r 44100 -c 1 -b 16 '" + wav + "' synth 0.1 sine 100 2>&1").status, 0);
    const PlughostResult whole = runPlughost("render" + kPlugin + "--in '" + wav + "' --out '" + out + "' --strict");
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(whole.output.find("cut short"), std::string::npos) << whole.output;
}

TEST(CutInputs, TheReaderCountsTheTracksDeclaredAndHeld) {
    struct Case {
        const char* what;
        Bytes file;
        std::uint32_t declared, held;
    } cases[] = {
        {"whole", withTracks(midiHeader(2), 2), 2, 2},
        {"cut after its header", midiHeader(1), 1, 0},
        {"65535 declared, two held", withTracks(midiHeader(65535), 2), 65535, 2},
        // A chunk of another kind is skipped and counts for nothing.
        {"a foreign chunk between", withTracks(withTracks(withTracks(midiHeader(2), 1), 1, "XTRA"), 1), 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<plughost::TimedMidi> messages;
        std::string error;
        plughost::MidiTrackCount tracks;
        ASSERT_TRUE(plughost::readMidiFile(c.file, messages, &error, &tracks)) << error;
        EXPECT_EQ(tracks.declared, c.declared);
        EXPECT_EQ(tracks.held, c.held);
        EXPECT_EQ(messages.size(), 2u * c.held);
    }
}

TEST(CutInputs, AMidiFileShortOfItsTracksIsSaidSoOrRefused) {
    ScratchFolder folder;
    const std::string out = folder.file("out.wav");
    struct Case {
        Bytes file;
        std::string said;
    } cases[] = {
        {midiHeader(1), "its header declares 1 track, it holds 0"},
        {withTracks(midiHeader(65535), 2), "its header declares 65535 tracks, it holds 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string midi = folder.file("cut.mid");
        writeBytes(midi, c.file);
        const std::string command = "render" + kPlugin + "--seconds 0.5 --midi '" + midi + "' --out '" + out + "'";
        const PlughostResult read = runPlughost(command);
        EXPECT_EQ(read.status, 0) << read.output;
        EXPECT_NE(read.output.find("warning: " + midi + " is cut short: " + c.said), std::string::npos) << read.output;
        EXPECT_TRUE(std::filesystem::remove(out));

        const PlughostResult refused = runPlughost(command + " --strict");
        EXPECT_EQ(refused.status, 2) << refused.output;
        EXPECT_NE(refused.output.find(midi + " is cut short: " + c.said + " (refused with --strict)"), std::string::npos)
            << refused.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
