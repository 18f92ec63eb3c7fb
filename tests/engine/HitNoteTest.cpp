// "Hit Note" through the plug-in file: its texts, the notes it sends the host block by block (one at a
// time, ended by a retriggered hit, a change of the note and suspend), and its place in the chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/DrumletRig.h"
#include "tests/support/LoadPlugin.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"

namespace {

constexpr float kKick = 37.0f / 128.0f;  // note 36

struct Note {
    long long frame;
    int status, key, velocity;
    bool operator==(const Note&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Note& n) {
    return out << "{" << n.frame << ", " << std::hex << n.status << std::dec << ", " << n.key << ", " << n.velocity
               << "}";
}

// Plays mono input in blocks of `block`, with the MIDI input given, and returns what the plug-in
// sent, at frames of the whole input.
std::vector<Note> play(plughost::PluginInstance& plugin, const std::vector<float>& input, int block,
                       const std::vector<std::pair<long long, VstMidiEvent>>& midiIn = {}) {
    std::vector<Note> sent;
    std::vector<float> left(block), right(block), outLeft(block), outRight(block);
    float* ins[2] = {left.data(), right.data()};
    float* outs[2] = {outLeft.data(), outRight.data()};
    plugin.inputConnected[1] = false;
    for (size_t start = 0; start < input.size(); start += block) {
        const int n = static_cast<int>(std::min<size_t>(block, input.size() - start));
        std::vector<VstMidiEvent> events;
        for (const auto& [frame, event] : midiIn)
            if (frame >= static_cast<long long>(start) && frame < static_cast<long long>(start) + n) {
                events.push_back(event);
                events.back().deltaFrames = static_cast<int32>(frame - static_cast<long long>(start));
            }
        plugin.sendEvents(events);
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), n, left.begin());
        plugin.sentMidi.clear();
        plugin.processReplacing(ins, outs, n);
        for (const plughost::SentMidi& m : plugin.sentMidi) {
            EXPECT_GE(m.deltaFrames, 0);
            EXPECT_LT(m.deltaFrames, n);
            sent.push_back({static_cast<long long>(start) + m.deltaFrames, m.bytes[0], m.bytes[1], m.bytes[2]});
        }
    }
    plugin.sentMidi.clear();
    return sent;
}

std::vector<float> steady(int length, const std::vector<std::pair<int, int>>& spans, float level) {
    std::vector<float> v(length, 0.0f);
    for (auto [from, to] : spans)
        for (int i = from; i < to; ++i) v[i] = level;
    return v;
}

TEST(HitNote, ItsTextsAndWhatItTellsTheHost) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    EXPECT_EQ(plugin->paramName(kHitNote), "Hit Note");
    EXPECT_EQ(plugin->paramLabel(kHitNote), "");
    EXPECT_EQ(plugin->getParam(kHitNote), 0.0f);
    EXPECT_EQ(plugin->canDo("sendVstEvents"), 1);
    EXPECT_EQ(plugin->canDo("sendVstMidiEvent"), 1);
    EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
    const struct {
        float value;
        const char* display;
    } cases[] = {
        {0.0f, "off"},          {0.5f / 128.0f - 1e-6f, "off"}, {1.0f / 128.0f, "0 C-2"}, {13.0f / 128.0f, "12 C-1"},
        {kKick, "36 C1"},       {kKick + 0.003f, "36 C1"},      {39.0f / 128.0f, "38 D1"}, {61.0f / 128.0f, "60 C3"},
        {62.0f / 128.0f, "61 C#3"}, {1.0f, "127 G8"},           {2.0f, "127 G8"},         {-1.0f, "off"},
    };
    for (const auto& c : cases) {
        plugin->setParam(kHitNote, c.value);
        EXPECT_EQ(plugin->paramDisplay(kHitNote), c.display) << c.value;
    }
}

TEST(HitNote, EachHitIsOneNoteFromWhereItsVoiceStartsToWhereItEnds) {
    // Two steady hits, one of them across a block boundary, each ending when the hold after its last
    // sample above the level runs out: "Hold time" 0.05 is 999 * 0.0025 ms.
    auto plugin = loadPlugin(DRUMLET2_PATH);
    plugin->setParam(kHoldTime, 0.05f);
    const int hold = static_cast<int>(44100.0f * (999.0f * 0.05f * 0.05f) / 1000.0f);
    const std::vector<float> input = steady(2000, {{100, 300}, {500, 700}}, 0.5f);
    EXPECT_TRUE(play(*plugin, input, 64).empty()) << "off: nothing is sent";

    plugin->setParam(kHitNote, kKick);
    const int velocity = 1 + static_cast<int>(std::lround(rig::velocityOf(0.5f, 0.15f) * 126.0f));
    const std::vector<Note> expected = {
        {100, 0x90, 36, velocity}, {299 + hold, 0x80, 36, 0}, {500, 0x90, 36, velocity}, {699 + hold, 0x80, 36, 0}};
    EXPECT_EQ(play(*plugin, input, 64), expected);
    EXPECT_EQ(play(*plugin, input, 512), expected) << "the block size changes nothing";

    // A MIDI note that triggers a hit is a hit too: on and off with it, at its velocity.
    const std::vector<float> silence(1000, 0.0f);
    const std::vector<Note> fromMidi = play(*plugin, silence, 64, {{200, rig::midi(0, 0x90, 40, 127)}, {600, rig::midi(0, 0x80, 40, 0)}});
    EXPECT_EQ(fromMidi, (std::vector<Note>{{200, 0x90, 36, 127}, {600, 0x80, 36, 0}}));
}

TEST(HitNote, ADetectedHitsNoteCarriesTheVelocityItsStrokeRisesTo) {
    // Strokes that rise over 200 samples to their peaks, soft and loud in turn: each note goes out
    // once the 5 ms (220 samples) after the detector crossed the level have passed, at the velocity of
    // the peak reached by then, not of the crossing; with a 10 ms look-ahead, whose window has seen
    // those 5 ms, where the hit's voice starts.
    const std::vector<float> peaks = {0.9f, 0.3f, 0.6f};
    std::vector<float> input(3 * 8000, 0.0f);
    std::vector<long long> crossings, onsets;
    for (size_t h = 0; h < peaks.size(); ++h) {
        const int at = 1000 + 8000 * static_cast<int>(h);
        for (int k = 0; k < 800; ++k) input[at + k] = peaks[h] * std::min(1.0f, static_cast<float>(k + 1) / 200.0f);
        int crossing = at, onset = at;
        while (input[crossing] < 0.15f) ++crossing;
        while (input[onset] < 0.1f * peaks[h]) ++onset;
        crossings.push_back(crossing);
        onsets.push_back(onset);
    }
    for (const float lookahead : {0.0f, 1.0f}) {
        SCOPED_TRACE(lookahead == 0.0f ? "no look-ahead" : "10 ms look-ahead");
        auto plugin = loadPlugin(DRUMLET2_PATH);
        plugin->setParam(kHitNote, kKick);
        plugin->setParam(kLookahead, lookahead);
        std::vector<Note> ons;
        for (const Note& n : play(*plugin, input, 128))
            if (n.status == 0x90) ons.push_back(n);
        ASSERT_EQ(ons.size(), peaks.size());
        for (size_t h = 0; h < peaks.size(); ++h) {
            const long long frame = lookahead == 0.0f ? crossings[h] + 220 : onsets[h] + 441;
            const int velocity = 1 + static_cast<int>(std::lround(rig::velocityOf(peaks[h], 0.15f) * 126.0f));
            EXPECT_EQ(ons[h], (Note{frame, 0x90, 36, velocity})) << h;
        }
    }
}

TEST(HitNote, ARetriggeredHitEndsTheNoteBeforeIt) {
    // Two strokes, the second within the hold after the first: one hit with "Retrigger" off, two with
    // it on, the first note ending where the second starts.
    std::vector<float> input = steady(8000, {{1000, 1200}}, 0.3f);
    for (int i = 2200; i < 2400; ++i) input[i] = 0.35f;
    auto plugin = loadPlugin(DRUMLET2_PATH);
    plugin->setParam(kHitNote, kKick);
    EXPECT_EQ(play(*plugin, input, 128).size(), 2u);
    plugin->setParam(kRetrigger, 1.0f);
    const std::vector<Note> sent = play(*plugin, input, 128);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].status, 0x90);
    EXPECT_EQ(sent[1].status, 0x80);
    EXPECT_EQ(sent[2].status, 0x90);
    EXPECT_EQ(sent[3].status, 0x80);
    EXPECT_EQ(sent[1].frame, sent[2].frame);
    EXPECT_LT(sent[0].velocity, sent[2].velocity);
}

TEST(HitNote, AChangedNoteOrASuspendEndsTheSoundingNote) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    plugin->setParam(kHitNote, kKick);
    const std::vector<float> held = steady(256, {{10, 256}}, 0.5f);
    EXPECT_EQ(play(*plugin, held, 128).size(), 1u);
    // A new note number: the old note ends at the start of the next block, and no new one begins
    // until the next hit.
    plugin->setParam(kHitNote, 39.0f / 128.0f);
    EXPECT_EQ(play(*plugin, steady(128, {{0, 128}}, 0.5f), 128), (std::vector<Note>{{0, 0x80, 36, 0}}));

    plugin->setParam(kHitNote, kKick);
    EXPECT_EQ(play(*plugin, std::vector<float>(4000, 0.0f), 128).size(), 0u) << "the hit ends without a note";
    EXPECT_EQ(play(*plugin, held, 128).size(), 1u);
    plugin->sentMidi.clear();
    plugin->suspend();
    ASSERT_EQ(plugin->sentMidi.size(), 1u);
    EXPECT_EQ(plugin->sentMidi[0].bytes[0], 0x80);
    EXPECT_EQ(plugin->sentMidi[0].bytes[1], 36);
    plugin->sentMidi.clear();
    plugin->resume();
    plugin->suspend();
    EXPECT_TRUE(plugin->sentMidi.empty()) << "nothing sounds after a suspend";
}

TEST(HitNote, SavedInTheChunksParameterPart) {
    auto saving = loadPlugin(DRUMLET2_PATH);
    const std::vector<std::uint8_t> atDefaults = saving->getChunk(true);
    saving->setParam(kHitNote, kKick);
    const std::vector<std::uint8_t> saved = saving->getChunk(true);
    // The part after the record and the empty sample part: tag, version 1, three values.
    ASSERT_EQ(saved.size(), atDefaults.size() + 24);
    const std::uint8_t* part = saved.data() + atDefaults.size();
    EXPECT_EQ(std::memcmp(part, "DRPX\1\0\0\0\3\0\0\0", 12), 0);
    float stored;
    std::memcpy(&stored, part + 20, 4);
    EXPECT_EQ(stored, kKick);

    auto loaded = loadPlugin(DRUMLET2_PATH);
    ASSERT_TRUE(loaded->setChunk(saved, true));
    EXPECT_EQ(loaded->paramDisplay(kHitNote), "36 C1");
    EXPECT_EQ(loaded->getChunk(true), saved);
    // Back off, with no part loaded, the chunk is as at the defaults.
    ASSERT_TRUE(loaded->setChunk(atDefaults, true));
    EXPECT_EQ(loaded->paramDisplay(kHitNote), "off");
    EXPECT_EQ(loaded->getChunk(true), atDefaults);
}

}  // namespace
