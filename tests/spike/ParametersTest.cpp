// Prickel's parameters, pattern memory and chunk, seen through the plug-in file.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "tests/spike/PrickelRig.h"

using namespace spiketest;

namespace {

// 71 visible parameters and two tables of 32 steps by 16 patterns, four bytes a value: 4 * (71 +
// 512 + 512) = 4380.
constexpr std::size_t kChunkBytes = 4380;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads a little-endian float whatever the machine's byte order. The top byte is widened to
// unsigned before the shift, because as an int a byte of 0x80 or more, as in negative numbers,
// would reach the sign bit. The caller must leave four bytes from the offset on.
float chunkFloat(const std::vector<std::uint8_t>& chunk, std::size_t offset) {
    const std::uint32_t bits = chunk[offset] | chunk[offset + 1] << 8 | chunk[offset + 2] << 16 |
                               static_cast<std::uint32_t>(chunk[offset + 3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The counterpart of chunkFloat: overwrites four bytes in place, lowest first, and does not grow
// the vector. Copying the bits lets NaN and infinity through as they are.
void putChunkFloat(std::vector<std::uint8_t>& chunk, std::size_t offset, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) chunk[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The levels start behind the 71 visible parameters, at 4 * 71 = 284. The 16 patterns of one step
// lie side by side: step 3 of pattern 1 is at 284 + 4 * 49 = 480.
std::size_t levelOffset(int step, int pattern) { return 284 + 4 * (16 * step + pattern); }
// Same layout, placed after the 512 levels: 284 + 2048 = 2332. The last entry, step 31 of pattern
// 15, is at 4376 and ends exactly at the chunk's size.
std::size_t flamOffset(int step, int pattern) { return 2332 + 4 * (16 * step + pattern); }

class SpikeParameters : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = loadPrickel();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // plug-in without checking it again.
        ASSERT_TRUE(plugin);
    }
    std::unique_ptr<plughost::PluginInstance> plugin;
};

TEST_F(SpikeParameters, HostSeesASynthWithTwoOutputsAnd71Parameters) {
    const AEffect* e = plugin->effect();
    EXPECT_EQ(e->uniqueID, fourCharCode('P', 'r', 'K', 'l'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 71);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsHasVu | effFlagsCanMono | effFlagsCanReplacing |
                            effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(plugin->effectName(), "Prickel");
    EXPECT_EQ(plugin->productString(), "Prickel");
    EXPECT_EQ(plugin->vendorString(), "Morvane");
    EXPECT_EQ(plugin->vendorVersion(), 65793);
    EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(plugin->canDo("receiveVstTimeInfo"), 1);
    EXPECT_EQ(plugin->canDo("receiveVstEvents"), 0);
    // The names are matched exactly, including upper and lower case.
    EXPECT_EQ(plugin->canDo("receivevstmidievent"), 0);
    EXPECT_TRUE(plugin->wantsMidi) << "resume asks the host for MIDI";
    ERect* rect = nullptr;
    EXPECT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 490);
    EXPECT_EQ(rect->bottom - rect->top, 150);
}

TEST_F(SpikeParameters, NewInstanceTextsValuesAndSilence) {
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plugin->paramName(i), "Level " + std::to_string(i));
        EXPECT_EQ(plugin->paramName(32 + i), "Flam " + std::to_string(i));
        for (int index : {i, 32 + i}) {
            EXPECT_EQ(plugin->paramLabel(index), " ");
            EXPECT_EQ(plugin->paramDisplay(index), "0");
            EXPECT_EQ(plugin->getParam(index), 0.0f);
        }
    }
    struct Global {
        const char* name;
        const char* label;
        const char* display;
        float value;
    };
    // In index order from 64 on. The loop length counts from 1, so 15/31 of the range shows as 1 +
    // 15 = 16.
    const Global globals[] = {
        {"Loop Len", " ", "16", 15.0f / 31.0f}, {"Pattern", " ", "A", 0.0f},      {"Unit", " ", "16", 0.5f},
        {"Swing Amount", "%", "0", 0.0f},       {"Flam Amount", "%", "50", 0.5f}, {"Humanize", "%", "0", 0.0f},
        {"Step Offset", " ", "0", 0.0f},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(64 + i);
        EXPECT_EQ(plugin->paramName(64 + i), globals[i].name);
        EXPECT_EQ(plugin->paramLabel(64 + i), globals[i].label);
        EXPECT_EQ(plugin->paramDisplay(64 + i), globals[i].display);
        EXPECT_EQ(plugin->getParam(64 + i), globals[i].value);
    }
    // The first index past the end, a negative one and a distant one must all give the same
    // neutral texts and value.
    for (int index : {71, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(plugin->paramName(index), "-");
        EXPECT_EQ(plugin->paramLabel(index), " ");
        EXPECT_EQ(plugin->paramDisplay(index), "0");
        EXPECT_EQ(plugin->getParam(index), 0.0f);
        plugin->setParam(index, 0.5f);  // stores nothing, and nothing else moves
    }
    EXPECT_EQ(plugin->getParam(64), 15.0f / 31.0f);

    // Every pattern is empty: a playing transport gives silence on both outputs.
    for (int pattern = 0; pattern < 16; ++pattern) {
        plugin->setParam(kPattern, patternValue(pattern));
        // Step parameters read the current pattern, so selecting all 16 in turn looks through the
        // whole pattern memory.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(plugin->getParam(i), 0.0f) << "pattern " << pattern << " step " << i;
    }
    plugin->setParam(kPattern, 0.0f);
    const Rendered out = render(*plugin, 4 * 44100, 0.5f);
    EXPECT_TRUE(spikesOf(out.left).empty());
    EXPECT_TRUE(spikesOf(out.right).empty());
}

TEST_F(SpikeParameters, DisplayTexts) {
    struct Case {
        int index;
        float value;
        const char* display;
    };
    // Choices round to the nearest: pattern 0.5 is 7.5 of 15 and shows I, the ninth letter.
    // Percentages are cut off instead: 0.999 shows 99. Steps show 0 whatever they hold. A value
    // that selects an entry is clamped to its range and NaN picks the first, but a percentage is
    // not clamped, so 1.5 shows 150.
    const Case cases[] = {
        {65, 1.0f, "P"},  {65, 0.5f, "I"},   {65, 0.0f, "A"},    {64, 0.0f, "1"},      {64, 1.0f, "32"},
        {70, 0.0f, "0"},  {70, 1.0f, "31"},  {66, 0.0f, "64"},   {66, 1.0f, "4"},      {66, 0.125f, "32T"},
        {66, 0.25f, "32"}, {66, 0.375f, "16T"}, {66, 0.625f, "8T"}, {66, 0.75f, "8"},   {66, 0.875f, "4T"},
        {67, 0.999f, "99"}, {68, 1.0f, "100"}, {69, 0.255f, "25"}, {3, 0.7f, "0"},      {40, 1.0f, "0"},
        // What hosts and project files may send: clamped where the value becomes an index.
        {65, 2.0f, "P"},  {65, -1.0f, "A"},  {65, kNaN, "A"},    {66, kNaN, "64"},     {66, 7.0f, "4"},
        {64, kNaN, "1"},  {64, 5.0f, "32"},  {70, -3.0f, "0"},   {70, kNaN, "0"},      {67, kNaN, "0"},
        {67, 1.5f, "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.value);
        plugin->setParam(c.index, c.value);
        EXPECT_EQ(plugin->paramDisplay(c.index), c.display);
    }
}

TEST_F(SpikeParameters, PatternEditsStayWithTheirPattern) {
    plugin->setParam(kPattern, patternValue(1));
    plugin->setParam(3, 0.8f);
    plugin->setParam(32 + 3, 1.0f);
    plugin->setParam(kPattern, patternValue(0));
    EXPECT_EQ(plugin->getParam(3), 0.0f);
    EXPECT_EQ(plugin->getParam(32 + 3), 0.0f);
    // Edits step 7 in pattern A after step 3 was edited in B, so both directions are covered:
    // neither edit may show up in the other pattern.
    plugin->setParam(7, 0.25f);
    plugin->setParam(kPattern, patternValue(1));
    EXPECT_EQ(plugin->getParam(3), 0.8f);
    EXPECT_EQ(plugin->getParam(32 + 3), 1.0f);
    EXPECT_EQ(plugin->getParam(7), 0.0f);

    const auto chunk = plugin->getChunk(false);
    ASSERT_EQ(chunk.size(), kChunkBytes);
    for (int s = 0; s < 32; ++s)
        for (int p = 0; p < 16; ++p) {
            // Two levels and one flam are set among the 1024 stored values; all others must still
            // be 0, which would expose an edit that landed in a wrong cell.
            const float level = (s == 3 && p == 1) ? 0.8f : (s == 7 && p == 0) ? 0.25f : 0.0f;
            const float flam = (s == 3 && p == 1) ? 1.0f : 0.0f;
            ASSERT_EQ(chunkFloat(chunk, levelOffset(s, p)), level) << "step " << s << " pattern " << p;
            ASSERT_EQ(chunkFloat(chunk, flamOffset(s, p)), flam) << "step " << s << " pattern " << p;
        }
    EXPECT_EQ(chunkFloat(chunk, 4 * 65), patternValue(1));
    // The visible steps at the chunk's start repeat the current pattern, here B, so its 0.8
    // appears both there and in the level table.
    EXPECT_EQ(chunkFloat(chunk, 4 * 3), 0.8f);
}

TEST_F(SpikeParameters, ChunkCarriesEverySettingAndAllPatterns) {
    for (int p = 0; p < 16; ++p) {
        plugin->setParam(kPattern, patternValue(p));
        for (int s = 0; s < 32; ++s) {
            // Different factors for step and pattern make a table with its two indexes swapped
            // show up: step 1 of pattern 2 gets 13/16, but step 2 of pattern 1 gets 17 % 17 = 0.
            // Sixteenths are exact as floats, so equality holds through the chunk.
            plugin->setParam(s, static_cast<float>((s * 7 + p * 3) % 17) / 16.0f);
            plugin->setParam(32 + s, (s + p) % 3 == 0 ? 1.0f : 0.0f);
        }
    }
    plugin->setParam(kPattern, patternValue(5));
    // In the order of parameters 64 to 70. Entry 1 repeats pattern 5, so this loop leaves the
    // selection made just above as it is.
    const float globals[] = {stepsValue(6), patternValue(5), 0.75f, 0.3f, 0.9f, 0.2f, stepsValue(4)};
    for (int i = 0; i < 7; ++i) plugin->setParam(64 + i, globals[i]);

    const auto bank = plugin->getChunk(false);
    const auto program = plugin->getChunk(true);
    ASSERT_EQ(bank.size(), kChunkBytes);
    // The plug-in has one program, and asking for a program or for a bank gives the same bytes.
    EXPECT_EQ(program, bank);

    auto fresh = loadPrickel();
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(fresh->setChunk(bank, false));
    for (int i = 0; i < 71; ++i) {
        EXPECT_EQ(fresh->getParam(i), plugin->getParam(i)) << i;
        EXPECT_EQ(fresh->paramDisplay(i), plugin->paramDisplay(i)) << i;
    }
    // Compared before the loop below, which changes the current pattern and with it the chunk.
    EXPECT_EQ(fresh->getChunk(true), bank);
    for (int p = 0; p < 16; ++p) {
        fresh->setParam(kPattern, patternValue(p));
        plugin->setParam(kPattern, patternValue(p));
        for (int i = 0; i < 64; ++i) ASSERT_EQ(fresh->getParam(i), plugin->getParam(i)) << "pattern " << p << " " << i;
    }

    // One byte short, one too many, or none: refused, and nothing changes.
    const auto before = fresh->getChunk(false);
    const std::vector<std::uint8_t> shorter(bank.begin(), bank.begin() + (kChunkBytes - 1));
    auto longer = bank;
    longer.push_back(0);
    for (const auto& wrong : {shorter, longer, std::vector<std::uint8_t>{}}) {
        SCOPED_TRACE(wrong.size());
        std::vector<std::uint8_t> altered = wrong;
        // Filling the refused data with 1.0 makes even a partial load visible in the comparison.
        // The bound skips an incomplete value at the end: 4379 bytes take 1094 floats and leave
        // three bytes alone.
        for (std::size_t i = 0; i + 4 <= altered.size(); i += 4) putChunkFloat(altered, i, 1.0f);
        EXPECT_FALSE(fresh->setChunk(altered, false));
        EXPECT_FALSE(fresh->setChunk(altered, true));
        EXPECT_EQ(fresh->getChunk(false), before);
    }
}

// A project file anyone may have written: nonsense values load without reaching outside the patterns,
// and the visible steps follow the pattern that plays.
TEST_F(SpikeParameters, ChunkWithOutOfRangeValuesLoadsSafely) {
    // Starts from zeros, so the sounding step is the one put into pattern P's memory below.
    std::vector<std::uint8_t> chunk(kChunkBytes, 0);
    putChunkFloat(chunk, 4 * 64, kNaN);   // loop length
    putChunkFloat(chunk, 4 * 65, 40.0f);  // pattern
    putChunkFloat(chunk, 4 * 66, -9.0f);  // unit
    putChunkFloat(chunk, 4 * 67, -2.0f);  // swing
    putChunkFloat(chunk, 4 * 68, kNaN);   // flam amount
    putChunkFloat(chunk, 4 * 69, 50.0f);  // humanize
    putChunkFloat(chunk, 4 * 70, std::numeric_limits<float>::infinity());
    putChunkFloat(chunk, 4 * 0, 0.5f);  // a visible step that pattern P's memory does not hold
    putChunkFloat(chunk, levelOffset(0, 15), 1.0f);
    putChunkFloat(chunk, flamOffset(0, 15), 1.0f);
    ASSERT_TRUE(plugin->setChunk(chunk, false));
    EXPECT_EQ(plugin->paramDisplay(64), "1");
    EXPECT_EQ(plugin->paramDisplay(65), "P");
    EXPECT_EQ(plugin->paramDisplay(66), "64");
    EXPECT_EQ(plugin->paramDisplay(70), "31");
    // The pattern value 40 is clamped to P, and P's stored level 1.0 replaces the 0.5 that the
    // chunk held for the visible step.
    EXPECT_EQ(plugin->getParam(0), 1.0f);
    EXPECT_EQ(plugin->getParam(32), 1.0f);

    // Loop length 1: every 64th note plays step 0 of pattern P, never later than the next step begins.
    const Rendered out = render(*plugin, 44100);
    const auto spikes = spikesOf(out.left);
    ASSERT_FALSE(spikes.empty());
    // Humanize at 50, an infinite offset and a NaN flam amount must not change the height of a
    // spike.
    for (const Spike& s : spikes) EXPECT_EQ(s.level, 1.0f) << s;
}

// Levels and settings from a host or a project file that are no number, infinite or outside 0..1:
// every spike stays within 0..1 (a level clamped, NaN playing none), and what was stored is kept.
TEST_F(SpikeParameters, NonsenseLevelsAndSettingsWriteNoSpikeOutsideZeroToOne) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        float spike;  // the level that plays; 0: none
    };
    // Includes the edges of the clamp: the value just above 1 plays as exactly 1, and the tiny
    // negative one plays nothing. 0.625 lies inside the range and must come through unchanged.
    const Case levels[] = {{kNaN, 0.0f}, {inf, 1.0f}, {-inf, 0.0f}, {1.5f, 1.0f},  {-0.25f, 0.0f},
                           {1e30f, 1.0f}, {-1e-30f, 0.0f}, {1.0000001f, 1.0f}, {0.625f, 0.625f}};
    const float settings[] = {kNaN, inf, -inf, 7.0f, -3.0f, 1e30f};
    for (bool fromChunk : {false, true}) {
        for (const Case& level : levels) {
            for (float setting : settings) {
                SCOPED_TRACE(testing::Message() << (fromChunk ? "chunk" : "setParameter") << ", level " << level.value
                                                << ", settings " << setting);
                // A new instance for each combination, 2 * 9 * 6 = 108 in all, so nothing stored
                // or rendered for one case can affect the next.
                auto p = loadPrickel();
                ASSERT_TRUE(p);
                // Pattern A, a 16-step loop at "16", every step at the level; then every setting but
                // the pattern and the unit at the bad value (they pick the pattern and the step length).
                std::vector<std::uint8_t> chunk = p->getChunk(false);
                // In the chunk the levels go into pattern A's table and not into the visible
                // steps, because loading takes the visible steps from the current pattern's
                // memory.
                for (int step = 0; step < 32; ++step) putChunkFloat(chunk, levelOffset(step, 0), level.value);
                for (int index : {64, 67, 68, 69, 70}) putChunkFloat(chunk, 4 * index, setting);
                for (int index = 32; index < 64; ++index) putChunkFloat(chunk, 4 * index, setting);
                if (fromChunk) {
                    ASSERT_TRUE(p->setChunk(chunk, false));
                } else {
                    // Through parameters the same levels reach pattern A because a new instance
                    // has A selected.
                    for (int step = 0; step < 32; ++step) p->setParam(step, level.value);
                    for (int index : {64, 67, 68, 69, 70}) p->setParam(index, setting);
                    for (int index = 32; index < 64; ++index) p->setParam(index, setting);
                }
                const Rendered out = render(*p, 3 * 44100);
                bool spiked = false;
                for (std::size_t i = 0; i < out.left.size(); ++i) {
                    const float v = out.left[i];
                    // NaN fails both comparisons, so this also catches a sample that is not a
                    // number.
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v << " at " << i;
                    // Compares the bits of both channels, which is stricter than ==: a zero and a
                    // negative zero would differ.
                    ASSERT_EQ(std::memcmp(&v, &out.right[i], sizeof v), 0) << i;
                    if (v != 0.0f) {
                        ASSERT_EQ(v, level.spike) << i;
                        spiked = true;
                    }
                }
                // Both ways round: a playable level must sound at least once, and a level clamped
                // to 0 or given as NaN must leave the whole rendering silent.
                EXPECT_EQ(spiked, level.spike != 0.0f);
                const float stored = p->getParam(0);
                // Compared as bytes because NaN is not equal to itself. Clamping belongs to
                // playing: a stored 1.5 must read back as 1.5 although it sounds as 1.
                EXPECT_EQ(std::memcmp(&stored, &level.value, sizeof stored), 0) << "kept as it came";
            }
        }
    }
}

}  // namespace
