// plughost's MIDI input: the Standard MIDI File reader, the --note shorthand, and a render that
// replaces the hits of notes with a sample in one command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/DrumletRig.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/MidiFile.h"

using plughost::TimedMidi;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The high bytes of format and track count are fixed at zero, so both must stay below 256. The
// division is written high byte first: 0xE728 becomes 0xE7, 0x28.
Bytes header(int format, int tracks, int division) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0, static_cast<std::uint8_t>(tracks),
            static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
}

// Only the low two bytes of the four-byte length are filled in, which limits the events to 65,535
// bytes. No end-of-track event is appended: a test that wants one puts it in its own events.
Bytes track(const Bytes& events) {
    Bytes t = {'M', 'T', 'r', 'k', 0, 0, static_cast<std::uint8_t>(events.size() >> 8),
               static_cast<std::uint8_t>(events.size())};
    t.insert(t.end(), events.begin(), events.end());
    return t;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The defaulted comparison is exact, for the seconds too, so times read from a file go through
// simplified() first. GoogleTest finds PrintTo by argument-dependent lookup and uses it when an
// expectation fails.
struct Message {
    double seconds;
    int status, d1, d2;
    bool operator==(const Message&) const = default;
    friend void PrintTo(const Message& m, std::ostream* os) {
        *os << m.seconds << "s " << std::hex << m.status << std::dec << " " << m.d1 << " " << m.d2;
    }
};

// Rounds times to whole microseconds, so that rounding errors from adding up ticks don't break the
// exact comparison. Channel and message type stay together in the status byte.
std::vector<Message> simplified(const std::vector<TimedMidi>& messages) {
    std::vector<Message> out;
    for (const TimedMidi& m : messages)
        out.push_back({std::round(m.seconds * 1e6) / 1e6, m.bytes[0], m.bytes[1], m.bytes[2]});
    return out;
}

}  // namespace

TEST(MidiFile, ReadsMessagesWithTheirTimes) {
    // 96 ticks per quarter note, 120 BPM until a tempo of 1 s per quarter note at tick 96.
    const Bytes conductor = track({0x00, 0xFF, 0x03, 0x02, 'h', 'i',          // a name
                                   0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo 1 000 000 us at 96
                                   0x00, 0xFF, 0x2F, 0x00});
    // The tempo stands in the other track yet governs these events. Tick 48 is at 0.25 s, still at
    // 120 BPM. The two-byte time 0x81 0x40 is 1 * 128 + 64 = 192 ticks, which leads to tick 240:
    // 0.5 s up to tick 96, then 144 ticks at 96 a second, 2.0 s in all. The last 0x60 adds one
    // second.
    const Bytes drums = track({0x00, 0x99, 36, 100,                   // note on, channel 10
                               0x30, 38, 90,                          // running status, 48 ticks later
                               0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7,    // sysex, skipped
                               0x81, 0x40, 0x89, 36, 0,               // 192 ticks (two bytes of time)
                               0x00, 0xC9, 5,                         // program change: one data byte
                               0x60, 0xE9, 0x00, 0x50, 0x00, 0xFF, 0x2F, 0x00});
    std::vector<TimedMidi> messages;
    std::string error;
    ASSERT_TRUE(plughost::readMidiFile(join({header(1, 2, 96), conductor, drums}), messages, &error)) << error;
    EXPECT_EQ(simplified(messages), (std::vector<Message>{{0.0, 0x99, 36, 100},
                                                         {0.25, 0x99, 38, 90},
                                                         {2.0, 0x89, 36, 0},
                                                         {2.0, 0xC9, 5, 0},
                                                         {3.0, 0xE9, 0x00, 0x50}}));

    // SMPTE: 25 frames of 40 ticks, a millisecond a tick.
    ASSERT_TRUE(plughost::readMidiFile(join({header(0, 1, 0xE728), track({0x83, 0x60, 0x90, 40, 1})}), messages, &error));
    // The time 0x83 0x60 is 3 * 128 + 96 = 480 ticks, hence 0.48 s. The vector still held the five
    // messages of the first file, so this also requires the reader to replace what it is given
    // rather than append to it.
    EXPECT_EQ(simplified(messages), (std::vector<Message>{{0.48, 0x90, 40, 1}}));
}

TEST(MidiFile, RefusesWhatItCannotRead) {
    // A complete event: no delay, note on, key, velocity. In the cases that use it the fault lies
    // elsewhere, as in the track that declares 256 bytes where only these four follow.
    const Bytes note = {0x00, 0x90, 36, 100};
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0}},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}},
        {"format 2", join({header(2, 1, 96), track(note)})},
        {"no division", join({header(0, 1, 0), track(note)})},
        {"track longer than the file", join({header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 1, 0}, note})},
        {"time of five bytes", join({header(0, 1, 96), track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 36, 100})})},
        {"data before any status", join({header(0, 1, 96), track({0x00, 36, 100})})},
        {"message cut by the track's end", join({header(0, 1, 96), track({0x00, 0x90, 36})})},
        {"meta longer than its track", join({header(0, 1, 96), track({0x00, 0xFF, 0x01, 0x10, 'a'})})},
        {"sysex longer than its track", join({header(0, 1, 96), track({0x00, 0xF0, 0x7F, 0x01})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TimedMidi> messages;
        std::string error;
        EXPECT_FALSE(plughost::readMidiFile(c.file, messages, &error));
        // A refusal must also give a reason; its wording is left open.
        EXPECT_FALSE(error.empty());
    }
}

// The text is time:key:velocity with an optional length in seconds, which is 0.1 when left out, so
// 0.5:36:100 ends at 0.6. Velocity 0 is refused: in MIDI, a note on with velocity 0 means a note
// off.
TEST(MidiFile, NoteOption) {
    struct Case {
        const char* text;
        bool ok;
        double on, off;
        int key, velocity;
    } cases[] = {
        {"0.5:36:100", true, 0.5, 0.6, 36, 100},    {"1:38:127:0.25", true, 1.0, 1.25, 38, 127},
        {"0:0:1", true, 0.0, 0.1, 0, 1},            {"1:128:10", false, 0, 0, 0, 0},
        {"1:36:0", false, 0, 0, 0, 0},              {"x:36:10", false, 0, 0, 0, 0},
        {"-1:36:10", false, 0, 0, 0, 0},            {"1:36", false, 0, 0, 0, 0},
        {"1:36:10:0", false, 0, 0, 0, 0},           {"1:36:10:1:2", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<TimedMidi> messages;
        std::string error;
        ASSERT_EQ(plughost::parseNoteOption(c.text, messages, &error), c.ok) << error;
        // A refused text has no messages to compare; its expected numbers are only placeholders.
        if (!c.ok) continue;
        EXPECT_EQ(simplified(messages),
                  (std::vector<Message>{{c.on, 0x90, c.key, c.velocity}, {c.off, 0x80, c.key, 0}}));
    }
}

TEST(MidiFile, RenderReplacesNotesWithASample) {
    const std::string folder = rig::folder();
    const std::string midiPath = folder + "/two-notes.mid";
    const Bytes file = join({header(0, 1, 96), track({0x60, 0x90, 36, 127, 0x10, 0x80, 36, 0})});  // at 0.5 s
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before plughost opens it.
    std::ofstream(midiPath, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    const std::string out = folder + "/rendered.wav";
    // One note comes from --note and one from the MIDI file, so the render has to merge both
    // sources. The dry signal is turned down so that only the sample is heard.
    const std::string command = std::string(PLUGHOST_PATH) + " render " + DRUMLET2_PATH + " --seconds 1 --out '" + out +
                                "' --sample '" + rig::impulse() + "' --set 'Level Mod=1' --set 'Filter Mod=0' --set 'Dry Level=0'" +
                                " --note 0.25:38:64 --midi '" + midiPath + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    plughost::Audio audio;
    std::string error;
    ASSERT_TRUE(plughost::readAudioFile(out, audio, &error)) << error;
    // At 44.1 kHz, 0.25 s is frame 11025 and 0.5 s is frame 22050. The levels are velocity / 127,
    // and both frame and level are compared without tolerance.
    EXPECT_EQ(rig::hitsOf(audio.channels[0]),
              (std::vector<std::pair<int, float>>{{11025, 64.0f / 127.0f}, {22050, 1.0f}}));

    // Key 200 is above MIDI's highest, 127, so the command must fail; its error text is kept out
    // of the test log.
    const std::string refused = std::string(PLUGHOST_PATH) + " render " + DRUMLET2_PATH + " --seconds 1 --out '" + out +
                                "' --note 0.25:200:64 2>/dev/null";
    EXPECT_NE(std::system(refused.c_str()), 0);
}

TEST(MidiFile, AWrittenFileKeepsTimeAtTempiOfNoWholeMicrosecondsPerQuarter) {
    // 900 BPM is 66,666.67 us a quarter note, which the file states as 66,667: ticks placed at the
    // tempo asked for would be 22 frames late after 100 s.
    constexpr double kRate = 44100.0;
    // At 120 BPM a quarter note is exactly 500,000 us, so that case has no tempo rounding; the
    // other three do.
    for (double tempo : {900.0, 133.0, 97.3, 120.0}) {
        SCOPED_TRACE(tempo);
        std::vector<plughost::FramedMessage> messages;
        // The last message, at 100 s, is where an error in the tempo has had time to add up; the
        // early ones would hardly show it.
        for (long long frame : {0LL, 441LL, 441000LL, 4410000LL})
            messages.push_back({frame, {0xB0, 7, 100}});  // controllers: no note to end
        std::vector<TimedMidi> read;
        std::string error;
        ASSERT_TRUE(plughost::readMidiFile(plughost::writeMidiFile(messages, kRate, tempo, 4410001), read, &error)) << error;
        // Stops here on a missing or extra message, as the loop below pairs the two lists by
        // index.
        ASSERT_EQ(read.size(), messages.size());
        // Within half a tick, as the ticks round.
        const double halfTick = 0.5 * kRate * 60.0 / tempo / 960.0;
        // With 960 ticks to a quarter note, half a tick is about 1.5 frames at 900 BPM and 11.5 at
        // 120 BPM, so a drift of 22 frames would fail at 900.
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i].seconds * kRate, static_cast<double>(messages[i].frame), halfTick + 1e-6) << i;
    }
}
