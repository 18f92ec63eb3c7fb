// "Lookahead", "Retrigger" and "Hit Note" in the program chunk's parameter part, through the plug-in
// file: saved after the sample part, read back to the same bytes, off when a chunk lacks the part, and
// a part that is not well formed refused whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SampleBytes.h"
#include "tests/support/DrumletSamples.h"
#include "tests/support/LoadPlugin.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"

namespace {

using Chunk = std::vector<std::uint8_t>;

Chunk operator+(Chunk a, const Chunk& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Chunk emptySamplePart() {
    Chunk part = {'D', 'R', 'S', 'P'};
    drumlet::put32(part, 1);
    drumlet::put32(part, 0);
    return part;
}

// The parameter part as the page on the preset chunk describes it.
Chunk parameterPart(const std::vector<float>& values, std::uint32_t version = 1) {
    Chunk part = {'D', 'R', 'P', 'X'};
    drumlet::put32(part, version);
    drumlet::put32(part, static_cast<std::uint32_t>(values.size()));
    for (float v : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        drumlet::put32(part, bits);
    }
    return part;
}

Chunk recordOf(const Chunk& chunk) { return Chunk(chunk.begin(), chunk.begin() + sizeof(ProgramRecord)); }

TEST(ParameterPart, SavedAfterTheSamplesAndReloadedToTheSameBytes) {
    ScratchFolder folder;
    const std::string sample = folder.file("tone.wav");
    ASSERT_TRUE(drumlet::writeSampleFile(sample, {std::vector<float>(500, 0.25f)}));
    for (bool withSample : {false, true}) {
        SCOPED_TRACE(withSample ? "one sample" : "no sample");
        auto saving = loadPlugin(DRUMLET2_PATH);
        if (withSample) {
            ASSERT_TRUE(drumlet::loadSamples(*saving, {sample}));
        }
        const Chunk atDefaults = saving->getChunk(true);
        saving->setParam(kLookahead, 0.5f);
        saving->setParam(kRetrigger, 0.25f);
        EXPECT_EQ(saving->paramDisplay(kLookahead), "5.0");
        const Chunk saved = saving->getChunk(true);
        // The record and the sample part stay as they were; the part follows them.
        EXPECT_EQ(saved, atDefaults + parameterPart({0.5f, 0.25f}));

        auto loaded = loadPlugin(DRUMLET2_PATH);
        ASSERT_TRUE(loaded->setChunk(saved, true));
        EXPECT_EQ(loaded->getParam(kLookahead), 0.5f);
        EXPECT_EQ(loaded->getParam(kRetrigger), 0.25f);
        EXPECT_EQ(loaded->getChunk(true), saved);
        EXPECT_EQ(loaded->getChunk(false), saved);
    }
}

TEST(ParameterPart, EveryFormOfPartReloadsToTheSameBytes) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    const Chunk base = recordOf(plugin->getChunk(true)) + emptySamplePart();
    // Explicit zeros stay written (the part was there); values outside 0..1 are kept as stored.
    for (const std::vector<float>& values :
         std::vector<std::vector<float>>{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {7.5f, -2.0f}}) {
        SCOPED_TRACE(testing::Message() << values[0] << ", " << values[1]);
        const Chunk chunk = base + parameterPart(values);
        ASSERT_TRUE(plugin->setChunk(chunk, true));
        EXPECT_EQ(plugin->getChunk(true), chunk);
        plugin->paramDisplay(kLookahead);
        plugin->paramDisplay(kRetrigger);
    }
    // Back to both off with no part loaded, the chunk is what earlier versions read.
    ASSERT_TRUE(plugin->setChunk(base, true));
    EXPECT_EQ(plugin->getChunk(true), base);
}

TEST(ParameterPart, ShorterOrLongerPartsReadWhatTheyHold) {
    struct Case {
        const char* what;
        std::vector<float> values;
        float lookahead, retrigger, hitNote, match;
        std::vector<float> saved;  // the part saved again
    };
    // Saved again, the part holds the first version's two values, then the later ones up to the last
    // that is on or that the part loaded held, of those this version knows.
    const Case cases[] = {
        {"no values", {}, 0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}},
        {"Lookahead only", {0.3f}, 0.3f, 0.0f, 0.0f, 0.0f, {0.3f, 0.0f}},
        {"the first version's two", {0.3f, 0.6f}, 0.3f, 0.6f, 0.0f, 0.0f, {0.3f, 0.6f}},
        {"and Hit Note", {0.3f, 0.6f, 0.9f}, 0.3f, 0.6f, 0.9f, 0.0f, {0.3f, 0.6f, 0.9f}},
        {"and Match", {0.3f, 0.6f, 0.9f, 0.5f}, 0.3f, 0.6f, 0.9f, 0.5f, {0.3f, 0.6f, 0.9f, 0.5f}},
        {"a later version's sixth value", {0.3f, 0.6f, 0.9f, 0.0f, 0.0f, 0.5f}, 0.3f, 0.6f, 0.9f, 0.0f,
         {0.3f, 0.6f, 0.9f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plugin = loadPlugin(DRUMLET2_PATH);
        plugin->setParam(kRetrigger, 0.8f);
        const Chunk chunk = recordOf(plugin->getChunk(true)) + emptySamplePart() + parameterPart(c.values);
        ASSERT_TRUE(plugin->setChunk(chunk, true));
        EXPECT_EQ(plugin->getParam(kLookahead), c.lookahead);
        EXPECT_EQ(plugin->getParam(kRetrigger), c.retrigger);
        EXPECT_EQ(plugin->getParam(kHitNote), c.hitNote);
        EXPECT_EQ(plugin->getParam(kMatch), c.match);
        const Chunk again = plugin->getChunk(true);
        const Chunk part = parameterPart(c.saved);
        EXPECT_EQ(Chunk(again.begin() + static_cast<std::ptrdiff_t>(again.size() - part.size()), again.end()), part);
    }
}

TEST(ParameterPart, AChunkWithoutItTurnsBothOff) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    const Chunk record = recordOf(plugin->getChunk(true));
    const Chunk older(record.begin(), record.begin() + 252);
    for (const Chunk& chunk : {record, record + emptySamplePart(), older}) {
        SCOPED_TRACE(chunk.size());
        plugin->setParam(kLookahead, 0.4f);
        plugin->setParam(kRetrigger, 0.7f);
        plugin->setParam(kHitNote, 0.5f);
        ASSERT_TRUE(plugin->setChunk(chunk, true));
        EXPECT_EQ(plugin->getParam(kHitNote), 0.0f);
        EXPECT_EQ(plugin->getParam(kLookahead), 0.0f);
        EXPECT_EQ(plugin->getParam(kRetrigger), 0.0f);
        EXPECT_EQ(plugin->paramDisplay(kLookahead), "off");
        EXPECT_EQ(plugin->paramDisplay(kRetrigger), "off");
        EXPECT_EQ(plugin->getChunk(true).size(), sizeof(ProgramRecord) + 12) << "saved without the part";
    }
}

TEST(ParameterPart, APartNotWellFormedIsRefusedAndChangesNothing) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    plugin->setParam(kLookahead, 0.4f);
    plugin->setParam(kHoldTime, 0.3f);
    const Chunk before = plugin->getChunk(true);
    const Chunk record = recordOf(before);
    const Chunk part = parameterPart({0.5f, 0.5f});
    Chunk wrongTag = part;
    wrongTag[3] = 'Y';
    Chunk tooMany = parameterPart({});
    tooMany[8] = 65;  // a count above 64
    struct Case {
        const char* what;
        Chunk chunk;
    };
    const Case cases[] = {
        {"without the sample part", record + part},
        {"another version", record + emptySamplePart() + parameterPart({0.5f, 0.5f}, 2)},
        {"another tag", record + emptySamplePart() + wrongTag},
        {"a byte missing", record + emptySamplePart() + Chunk(part.begin(), part.end() - 1)},
        {"a byte left over", record + emptySamplePart() + part + Chunk{0}},
        {"the part twice", record + emptySamplePart() + part + part},
        {"a count above 64", record + emptySamplePart() + tooMany},
        {"only the tag", record + emptySamplePart() + Chunk{'D', 'R', 'P', 'X'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(plugin->setChunk(c.chunk, true));
        EXPECT_EQ(plugin->getChunk(true), before);
    }
}

// plughost hands --sample files over in a chunk of its own making: what the chunk held after its
// sample part stays, so a chunk's or an earlier setting's "Lookahead" is not lost.
TEST(ParameterPart, PlughostSamplesKeepThePart) {
    ScratchFolder folder;
    const std::string sample = folder.file("tone.wav"), saved = folder.file("saved.chunk");
    ASSERT_TRUE(drumlet::writeSampleFile(sample, {std::vector<float>(500, 0.25f)}));
    auto plugin = loadPlugin(DRUMLET2_PATH);
    plugin->setParam(kRetrigger, 0.6f);
    writeFile(saved, plugin->getChunk(true));
    const std::string command = std::string(PLUGHOST_PATH) + " chunk " + DRUMLET2_PATH + " --load '" + saved +
                                "' --sample '" + sample + "' > '" + folder.file("out.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(folder.file("out.txt"));
    std::stringstream text;
    text << file.rdbuf();
    const std::string out = text.str();
    EXPECT_NE(out.find("Retrigger | db | 4.7 |"), std::string::npos) << out;
}

}  // namespace
