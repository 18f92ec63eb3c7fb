// plughost render --hits-out: Drumlet2's "Hit Note" notes written as a Standard MIDI File, lined up
// with the compensated output, with the look-ahead off and on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/MidiFile.h"

namespace {

// A burst of a square wave at a steady level, so that the detector (no filters at the defaults)
// reads exactly that level from its first sample to its last.
struct Burst {
    int start, length;
    float level;
};

constexpr double kRate = 48000.0;
constexpr double kTempo = 150.0;  // 2400 ticks a second: a tick is 20 frames
constexpr float kTriggerLevel = 0.15f;
// "Hold time" at its default 0.2: 999 * 0.04 ms.
const int kHoldFrames = static_cast<int>(kRate * 999.0f * 0.2f * 0.2f / 1000.0f);

long long tickOf(double frame) { return std::llround(frame * kTempo / 60.0 * 960.0 / kRate); }

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(HitsOut, TheNotesLieWhereTheHitsStartAndEndWithTheLookaheadOffAndOn) {
    ScratchFolder folder;
    const std::vector<Burst> bursts = {{4800, 960, 0.9f}, {14410, 480, 0.4f}, {30000, 2400, 0.65f}};
    plughost::Audio in;
    in.sampleRate = kRate;
    in.channels.assign(1, std::vector<float>(48000, 0.0f));
    for (const Burst& b : bursts)
        for (int k = 0; k < b.length; ++k) in.channels[0][b.start + k] = (k / 24) % 2 ? -b.level : b.level;
    std::string error;
    ASSERT_TRUE(plughost::writeFloatWav(folder.file("in.wav"), in, &error)) << error;

    for (const char* lookahead : {"0", "0.5"}) {
        SCOPED_TRACE(std::string("Lookahead=") + lookahead);
        const std::string mid = folder.file("hits.mid");
        std::remove(mid.c_str());
        const std::string command = std::string(PLUGHOST_PATH) + " render " + DRUMLET2_PATH + " --in '" +
                                    folder.file("in.wav") + "' --out '" + folder.file("out.wav") +
                                    "' --block 256 --tempo 150 --set 'Hit Note=0.2890625' --set Lookahead=" +
                                    lookahead + " --hits-out '" + mid + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<std::uint8_t> bytes = readBytes(mid);
        // Format 0, one track, 960 ticks per quarter note; the tempo event first: 400000 us a quarter.
        ASSERT_GT(bytes.size(), 29u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 14),
                  (std::vector<std::uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0}));
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 22, bytes.begin() + 29),
                  (std::vector<std::uint8_t>{0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80}));

        std::vector<plughost::TimedMidi> notes;
        ASSERT_TRUE(plughost::readMidiFile(bytes, notes, &error)) << error;
        ASSERT_EQ(notes.size(), 2 * bursts.size());
        for (size_t h = 0; h < bursts.size(); ++h) {
            SCOPED_TRACE(h);
            const Burst& b = bursts[h];
            const plughost::TimedMidi& on = notes[2 * h];
            const plughost::TimedMidi& off = notes[2 * h + 1];
            const float v = (b.level - kTriggerLevel) / (1.000001f - kTriggerLevel);
            EXPECT_EQ(on.bytes[0], 0x90);
            EXPECT_EQ(on.bytes[1], 36);
            EXPECT_EQ(on.bytes[2], 1 + std::lround(v * 126.0f));
            EXPECT_EQ(off.bytes[0], 0x80);
            EXPECT_EQ(off.bytes[1], 36);
            EXPECT_EQ(std::llround(on.seconds * 2400.0), tickOf(b.start));
            // The hit ends when the hold after its last sample above the level runs out.
            EXPECT_EQ(std::llround(off.seconds * 2400.0), tickOf(b.start + b.length - 1 + kHoldFrames));
        }
    }
}

TEST(HitsOut, AtTheDefaultsTheFileHoldsTheTempoAlone) {
    ScratchFolder folder;
    plughost::Audio in;
    in.sampleRate = kRate;
    in.channels.assign(1, std::vector<float>(9600, 0.0f));
    for (int k = 1000; k < 2000; ++k) in.channels[0][k] = 0.8f;
    std::string error;
    ASSERT_TRUE(plughost::writeFloatWav(folder.file("in.wav"), in, &error)) << error;
    const std::string mid = folder.file("hits.mid");
    const std::string command = std::string(PLUGHOST_PATH) + " render " + DRUMLET2_PATH + " --in '" +
                                folder.file("in.wav") + "' --out '" + folder.file("out.wav") + "' --hits-out '" +
                                mid + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<plughost::TimedMidi> notes;
    ASSERT_TRUE(plughost::readMidiFile(readBytes(mid), notes, &error)) << error;
    EXPECT_TRUE(notes.empty());
}

}  // namespace
