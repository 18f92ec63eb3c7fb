// MIDI notes, bends and controllers through the plug-in file; the audio input stays silent.
#include <gtest/gtest.h>

#include "tests/support/DrumletRig.h"

using namespace rig;

namespace {

// Status bytes with the channel in their low four bits left at 0: kOn | 9 is 0x99, a note-on on
// another channel.
constexpr int kOn = 0x90, kOff = 0x80, kBend = 0xE0, kControl = 0xB0;

std::vector<float> silence(int frames) { return std::vector<float>(frames, 0.0f); }

// First frame from which the held sound (a constant 1 at unity) has started to fade.
int fadeStart(const std::vector<float>& out) {
    // A fade needs a frame at unity just before it, so leading silence is not taken for one; -1
    // for no fade matches no expected frame.
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] < 0.999f && out[i - 1] >= 0.999f) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(Midi, NotesStartHitsAtTheirFrames) {
    // Velocity plays as velocity / 127, compared exactly below: 64 gives about 0.504.
    const float v64 = 64.0f / 127.0f, v100 = 100.0f / 127.0f;
    struct Case {
        const char* what;
        std::vector<VstMidiEvent> events;
        std::vector<std::pair<int, float>> hits;
    } cases[] = {
        {"velocity 127 at frame 10", {midi(10, kOn, 36, 127)}, {{10, 1.0f}}},
        {"a second note ends the first hit and starts the next",
         {midi(0, kOn, 36, 64), midi(100, kOn, 38, 100)}, {{0, v64}, {100, v100}}},
        {"the channel plays no part", {midi(5, kOn | 9, 36, 64)}, {{5, v64}}},
        {"before the block: at its first sample", {midi(-5, kOn, 36, 64)}, {{0, v64}}},
        {"after the block: at its last sample", {midi(600, kOn, 36, 64)}, {{511, v64}}},
        {"out of order: at the latest frame, in their order",
         {midi(300, kOn, 36, 64), midi(200, kOn, 38, 100)}, {{300, v100}}},
    };
    // Frames are clamped to the block and never run backwards: -5 becomes 0, 600 becomes 511, and
    // in the last case the event at 200 follows one at 300 and moves to 300, where the second note
    // replaces the first before it sounds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drumlet drumlet({impulse()});
        ASSERT_TRUE(drumlet);
        EXPECT_EQ(hitsOf(drumlet.render(silence(512), {}, 512, {c.events}).left), c.hits);
    }
}

TEST(Midi, TheHitLastsUntilTheLastHeldNoteIsReleased) {
    struct Case {
        const char* what;
        std::vector<VstMidiEvent> events;
        int fade;
    } cases[] = {
        {"note off", {midi(0, kOn, 36, 100), midi(200, kOff, 36, 0)}, 200},
        {"velocity 0 is a note off", {midi(0, kOn, 36, 100), midi(150, kOn, 36, 0)}, 150},
        {"the second of two notes held",
         {midi(0, kOn, 36, 100), midi(50, kOn, 38, 100), midi(100, kOff, 36, 0), midi(300, kOff, 38, 0)}, 300},
        {"more offs than notes", {midi(0, kOn, 36, 100), midi(100, kOff, 40, 0), midi(120, kOff, 36, 0)}, 100},
    };
    // Notes are counted, not matched by number: in the last case one note is held, so the release
    // of 40, which was never struck, ends the hit at 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Level Mod at 0 takes the velocity out of the level, so velocity 100 still reaches the
        // unity that fadeStart looks for.
        Drumlet drumlet({constant(1.0f)}, {{kLevelMod, 0.0f}, {kPlayMode, kFadesOut}});
        ASSERT_TRUE(drumlet);
        EXPECT_EQ(fadeStart(drumlet.render(silence(512), {}, 512, {c.events}).left), c.fade);
    }
}

TEST(Midi, BendMovesTheVelocityOutsideItsDeadZone) {
    const float v = 64.0f / 127.0f;
    struct Case {
        int bend;
        float level;
    } cases[] = {
        {8192 + 500, v}, {8192 - 500, v}, {16383, 1.0f}, {8192 + 500 + 769, v + 769.0f / 7692.0f}, {0, 0.0f},
    };
    // The bend is centred on 8192 with 500 steps dead on either side, and the remaining 7692 span
    // a full velocity range added to the note's own. So 769 steps past the zone add about 0.1, and
    // the extremes clamp to 1 and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bend);
        Drumlet drumlet({constant(1.0f)});
        ASSERT_TRUE(drumlet);
        // The 14-bit bend travels as its low seven bits, then its high seven: 8692 is sent as 116
        // and 67.
        const auto out = drumlet.render(
            silence(4096), {}, 512, {{midi(0, kOn, 36, 64), midi(100, kBend, c.bend & 0x7F, c.bend >> 7)}});
        EXPECT_EQ(out.left[99], v);
        // The level is read long after the bend, once it has settled.
        EXPECT_NEAR(out.left.back(), c.level, 1e-4f);
    }
}

TEST(Midi, ControllersSetSelectionAndLevels) {
    struct Case {
        int controller, value;
        std::vector<std::pair<int, float>> params;
    } cases[] = {
        {70, 64, {{kSampleSelect, 0.5f}}},
        {70, 127, {{kSampleSelect, 1.0f}}},
        {71, 127, {{kDryLevel, 1.0f}}},
        {72, 0, {{kWetLevel, 0.0f}}},
        {73, 127, {{kDryLevel, 0.0f}, {kWetLevel, 0.5f}}},
        {73, 0, {{kDryLevel, 0.5f}, {kWetLevel, 0.0f}}},
        {74, 127, {{kDryLevel, 0.0f}, {kWetLevel, 0.5f}}},  // not one of ours
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        Drumlet drumlet({});
        ASSERT_TRUE(drumlet);
        // The controller takes effect while its block is processed, so the parameters are read
        // only after a render.
        drumlet.render(silence(64), {}, 64, {{midi(0, kControl, c.controller, c.value)}});
        // Exact equality means that controller value 64 must give precisely 0.5, not 64 / 127.
        for (auto [index, value] : c.params) EXPECT_EQ(drumlet.host().getParam(index), value) << index;
    }
}

TEST(Midi, MoreMessagesThanTheListHoldsLeaveNoNoteHanging) {
    // 700 notes struck and released in one block: the list takes 1023 entries, and the note state at
    // the end of the block must still be "released", so that the next note starts a hit.
    Drumlet drumlet({impulse()});
    ASSERT_TRUE(drumlet);
    std::vector<VstMidiEvent> crowd;
    // This makes 1400 events. The first 1023 end on a note-on, so a list simply cut there would
    // leave a note held.
    for (int k = 0; k < 700; ++k) {
        crowd.push_back(midi(k % 512, kOn, 36, 127));
        crowd.push_back(midi(k % 512, kOff, 36, 0));
    }
    drumlet.render(silence(512), {}, 512, {crowd});
    const auto next = drumlet.render(silence(512), {}, 512, {{midi(20, kOn, 36, 64)}});
    EXPECT_EQ(hitsOf(next.left), (std::vector<std::pair<int, float>>{{20, 64.0f / 127.0f}}));
}
