// Drumlet2's program chunk through the plug-in file: the record, the older record, the sample part
// and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/SampleBytes.h"
#include "tests/support/LoadPlugin.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"

namespace {

using Chunk = std::vector<std::uint8_t>;

// A chunk shorter than a record gives a record of all zeros, and bytes after the record are
// ignored, so this also reads a chunk that carries a sample part. Copying the bytes avoids reading
// the vector's memory through a pointer of another type.
ProgramRecord recordOf(const Chunk& chunk) {
    ProgramRecord record{};
    if (chunk.size() >= sizeof record) std::memcpy(&record, chunk.data(), sizeof record);
    return record;
}

// The exact memory image of the record, the inverse of recordOf. Tests change fields in the struct
// and turn it back into bytes with this, so no test needs to know a field's offset.
Chunk bytesOf(const ProgramRecord& record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    return Chunk(p, p + sizeof record);
}

// Low byte first, whatever the machine's own order: 256 becomes the bytes 0, 1, 0, 0.
void append32(Chunk& chunk, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The sample part as the page on the preset chunk describes it.
Chunk samplePart(const std::vector<std::string>& paths, std::uint32_t version = 1) {
    // The tag takes bytes 0 to 3, the version starts at 4, the count at 8, the first path's length
    // at 12 and its text at 16, with no zero at the end. The malformed cases below patch single
    // bytes at these offsets, so they must move along if the layout does.
    Chunk part = {'D', 'R', 'S', 'P'};
    append32(part, version);
    append32(part, static_cast<std::uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        append32(part, static_cast<std::uint32_t>(path.size()));
        part.insert(part.end(), path.begin(), path.end());
    }
    return part;
}

// The left operand is taken by value and grown, so the caller's chunk stays as it was and several
// parts can be chained in one expression.
Chunk operator+(Chunk a, const Chunk& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The text and the unit of each parameter joined, so that one comparison of two plug-ins covers
// both.
std::vector<std::string> displays(plughost::PluginInstance& plugin) {
    std::vector<std::string> texts;
    for (int i = 0; i < kTriggerParamCount; ++i) texts.push_back(plugin.paramDisplay(i) + " " + plugin.paramLabel(i));
    return texts;
}

// A note at each frame given, held for 100 frames; the output of both channels.
struct Render {
    std::vector<float> left, right;
};
// Cuts the render into blocks of the plug-in's own size and gives each block the notes that fall
// into it. With blocks of 512 frames, a note at 450 would start at offset 450 of the first block
// and end at offset 38 of the second.
Render renderNotes(plughost::PluginInstance& plugin, const std::vector<int>& noteFrames, int frames) {
    const int32 block = plugin.blockSize;
    Render out;
    out.left.resize(frames);
    out.right.resize(frames);
    std::vector<float> in(block, 0.0f), l(block), r(block);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {l.data(), r.data()};
    for (int start = 0; start < frames; start += block) {
        std::vector<VstMidiEvent> events;
        for (int f : noteFrames)
            for (int at : {f, f + 100}) {
                // The range is half open, so an event on a block boundary goes to the later block
                // and is sent once.
                if (at < start || at >= start + block) continue;
                VstMidiEvent e{};
                e.type = kVstMidiType;
                e.byteSize = sizeof e;
                e.deltaFrames = at - start;
                // 0x90 starts the note and 0x80 ends it, both on the first MIDI channel, with key
                // 60 and the full velocity of 127.
                e.midiData[0] = static_cast<char>(at == f ? 0x90 : 0x80);
                e.midiData[1] = 60;
                e.midiData[2] = 127;
                events.push_back(e);
            }
        // The events go out before the block is processed, because their offsets count from the
        // start of the block that comes next.
        plugin.sendEvents(events);
        // The last block may be shorter; without the limit the copies would run past the end of
        // the output.
        const int n = std::min(block, frames - start);
        plugin.processReplacing(inputs, outputs, n);
        std::copy_n(l.begin(), n, out.left.begin() + start);
        std::copy_n(r.begin(), n, out.right.begin() + start);
    }
    return out;
}

TEST(TriggerChunk, DefaultsAfterConstruction) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    for (bool program : {true, false}) {
        SCOPED_TRACE(program);
        // Both forms, the single program and the bank, must have the same content here. The 12
        // bytes after the record are the tag, the version and a count of zero, four bytes each.
        const Chunk chunk = plugin->getChunk(program);
        // The record, then an empty sample part.
        ASSERT_EQ(chunk.size(), sizeof(ProgramRecord) + 12);
        const ProgramRecord record = recordOf(chunk);
        for (int i = 0; i < kRecordParamCount; ++i) EXPECT_EQ(record.values[i], plugin->getParam(i)) << i;
        EXPECT_EQ(record.values[kHoldTime], 0.2f);
        EXPECT_EQ(record.values[kTriggerLevel], 0.15f);
        for (const SampleSettings& s : record.sampleSettings) {
            EXPECT_EQ(s.level, 0.5f);
            EXPECT_EQ(s.pitch, 0.5f);
            EXPECT_EQ(s.panorama, 0.5f);
        }
        EXPECT_STREQ(record.name, "Init");
        // Eight bytes take in the seven characters and the zero that ends them.
        EXPECT_EQ(std::memcmp(record.magic, "DRLT210", 8), 0);
        EXPECT_EQ(Chunk(chunk.begin() + sizeof(ProgramRecord), chunk.end()), samplePart({}));
    }
}

TEST(TriggerChunk, RecordRoundTripRestoresValuesAndTexts) {
    auto first = loadPlugin(DRUMLET2_PATH);
    // Every parameter gets a value of its own, 1/23 for the first and 2/23 for the second, so a
    // value restored to the wrong place shows up.
    for (int i = 0; i < kRecordParamCount; ++i) first->setParam(i, static_cast<float>(i + 1) / 23.0f);
    char name[] = "Snare top";
    first->dispatch(effSetProgramName, 0, 0, name);
    const Chunk saved = first->getChunk(true);
    const Chunk record(saved.begin(), saved.begin() + sizeof(ProgramRecord));

    // The bare record and the record with its empty sample part must load alike. Either way the
    // second plug-in saves the full form, so its chunk equals the first one's even when it was
    // given the record alone.
    for (const Chunk& chunk : {record, saved}) {
        auto second = loadPlugin(DRUMLET2_PATH);
        ASSERT_EQ(second->setChunk(chunk, true), true);
        for (int i = 0; i < kTriggerParamCount; ++i) EXPECT_EQ(second->getParam(i), first->getParam(i)) << i;
        EXPECT_EQ(displays(*second), displays(*first));
        EXPECT_EQ(second->programName(), "Snare top");
        EXPECT_EQ(second->getChunk(true), saved);
    }
}

TEST(TriggerChunk, OlderRecordIsConverted) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    ProgramRecord older = recordOf(plugin->getChunk(true));
    // These two values are read differently in the older form: 1.0 must become 0.4, "random", for
    // the multi mode and 0.5, "one shot", for the play mode. The hold time of 0.3 must come
    // through unconverted.
    older.values[kMultiMode] = 1.0f;
    older.values[kPlayMode] = 1.0f;
    older.values[kHoldTime] = 0.3f;
    std::strcpy(older.name, "Older");
    Chunk chunk = bytesOf(older);
    // The current record has 260 bytes; dropping the last eight leaves the length of the older
    // one.
    chunk.resize(252);
    ASSERT_TRUE(plugin->setChunk(chunk, true));
    EXPECT_FLOAT_EQ(plugin->getParam(kMultiMode), 0.4f);
    EXPECT_EQ(plugin->paramDisplay(kMultiMode), "random");
    EXPECT_FLOAT_EQ(plugin->getParam(kPlayMode), 0.5f);
    EXPECT_EQ(plugin->paramDisplay(kPlayMode), "one shot");
    EXPECT_EQ(plugin->getParam(kHoldTime), 0.3f);
    // Once loaded, the older record is saved in the current form, with its name kept and the
    // current magic.
    const ProgramRecord now = recordOf(plugin->getChunk(true));
    EXPECT_STREQ(now.name, "Older");
    EXPECT_EQ(std::memcmp(now.magic, "DRLT210", 8), 0);
}

TEST(TriggerChunk, MalformedChunksAreRefusedAndChangeNothing) {
    ScratchFolder folder;
    const std::string path = folder.file("a.wav");
    // The file really exists, so none of the refusals below can be put down to a sample that would
    // not load.
    writeFile(path, toneWav(44100));
    auto plugin = loadPlugin(DRUMLET2_PATH);
    ProgramRecord record = recordOf(plugin->getChunk(true));
    record.values[kHoldTime] = 0.9f;
    const Chunk good = bytesOf(record);
    const Chunk part = samplePart({path});
    const Chunk whole = good + part;

    // Works on a copy, so each case starts again from the well-formed part.
    auto changed = [](Chunk c, size_t at, std::uint8_t value) {
        c[at] = value;
        return c;
    };
    // Each case breaks the format in its own way. For "length 256", bytes 12 and 13 become 0 and
    // 1, which reads as 256, and filler brings the path up to that length, so the chunk still adds
    // up and only the length itself is wrong.
    const std::vector<std::pair<const char*, Chunk>> cases = {
        {"empty", Chunk{}},
        {"300 bytes", Chunk(300, 0)},
        {"259 bytes", Chunk(good.begin(), good.end() - 1)},
        {"261 bytes", good + Chunk{0}},
        {"older record with a sample part", Chunk(good.begin(), good.begin() + 252) + part},
        {"wrong tag", good + changed(part, 0, 'X')},
        {"version 2", good + samplePart({path}, 2)},
        {"ten paths", good + samplePart(std::vector<std::string>(10, path))},
        {"length 0", good + changed(part, 12, 0)},
        {"length 256", good + changed(changed(part, 12, 0), 13, 1) + Chunk(256 - path.size(), 'x')},
        {"a byte missing", Chunk(whole.begin(), whole.end() - 1)},
        {"a byte left over", good + part + Chunk{0}},
        {"two sample parts", good + part + part},
        {"a count beyond the paths", good + changed(part, 8, 2)},
        {"a zero inside a path", good + changed(part, 16 + 3, 0)},
        {"only the tag", good + Chunk{'D', 'R', 'S', 'P'}},
    };
    // Taken in both forms before the first attempt and compared after every one, so that a chunk
    // refused halfway through cannot leave part of its values behind.
    const Chunk before = plugin->getChunk(true);
    const Chunk bankBefore = plugin->getChunk(false);
    for (const auto& [name, chunk] : cases) {
        SCOPED_TRACE(name);
        for (bool program : {true, false}) {
            EXPECT_FALSE(plugin->setChunk(chunk, program));
            EXPECT_EQ(plugin->getChunk(true), before);
            EXPECT_EQ(plugin->getChunk(false), bankBefore);
        }
    }
    // The well-formed one of the same family loads.
    EXPECT_TRUE(plugin->setChunk(good + part, true));
    // The hold time of 0.9 comes from the record that the cases were built on. Its arrival shows
    // that they were refused for what was changed in them, not for the record or the part they
    // share.
    EXPECT_EQ(plugin->getParam(kHoldTime), 0.9f);
    EXPECT_EQ(plugin->getChunk(true), good + part);
}

// Provides two sample files and a record with settings for three slots. The test framework builds
// a new fixture for each test, so a test may change the record or add files without touching the
// others.
class TwoSamples : public ::testing::Test {
protected:
    void SetUp() override {
        // Steady mono samples, so that level, panorama and length can be read off the output.
        for (int k = 0; k < 2; ++k) {
            Bytes data;
            // 16384 of 32768 is 0.5 and 8192 is 0.25, so the level of a sound tells which file
            // played.
            for (int i = 0; i < 2000; ++i) appendLE(data, static_cast<std::uint16_t>(k == 0 ? 16384 : 8192), 2);
            paths[k] = folder.file("steady" + std::to_string(k) + ".wav");
            writeFile(paths[k], riff({chunk("fmt ", fmtContent(1, 1, 44100, 16), false), chunk("data", data, false)}));
        }
        // This instance only lends its default record and is gone after the setup; each test loads
        // the plug-ins it plays.
        auto plugin = loadPlugin(DRUMLET2_PATH);
        record = recordOf(plugin->getChunk(true));
        // Each hit plays the next sample at full level, with neither tone nor pitch following the
        // velocity, and no dry signal.
        record.values[kMultiMode] = 0.25f;  // "sequence"
        record.values[kLevelMod] = 0.0f;
        record.values[kFilterMod] = 0.0f;
        record.values[kPitchMod] = 0.5f;
        record.values[kDryLevel] = 0.0f;
        record.values[kWetLevel] = 0.5f;
        // The three slots differ in level, pitch and panorama alike, so a sound made with another
        // slot's settings fails the comparison.
        record.sampleSettings[0] = {0.6f, 0.3f, 0.2f};
        record.sampleSettings[1] = {0.4f, 0.7f, 0.9f};
        record.sampleSettings[2] = {0.8f, 0.8f, 0.1f};
        record.velocitySplits[0] = 0.3f;
        // "Sample Pitch", "Sample Level" and "Sample Panorama" are the selected slot's settings.
        record.values[kSamplePitch] = record.sampleSettings[0].pitch;
        record.values[kSampleLevel] = record.sampleSettings[0].level;
        record.values[kSamplePanorama] = record.sampleSettings[0].panorama;
    }

    // The steady part of the sound that a note at frame `at` started: its level on both sides and
    // its length in frames.
    struct Sound {
        float left, right;
        int length;
    };
    // The level is read 200 frames in, so the render must reach at least that far beyond the note.
    // The length counts frames until the left channel is exactly zero or the render ends; a note
    // that starts nothing gives 0.
    static Sound soundAt(const Render& render, int at) {
        Sound s{render.left[at + 200], render.right[at + 200], 0};
        while (at + s.length < static_cast<int>(render.left.size()) && render.left[at + s.length] != 0.0f) ++s.length;
        return s;
    }
    static void expectSound(const Sound& s, float sample, const SampleSettings& settings) {
        // A level of 0.5 is 0 dB, and the ends of the range are 15 dB below and above it. The
        // first slot's 0.6 gives 3 dB, a factor of about 1.41.
        const float gain = std::pow(10.0f, (30.0f * settings.level - 15.0f) / 20.0f);
        const float x = settings.panorama;
        // At 0.5 both factors are 1. At 0.2 the left one is √0.7 + √0.3, about 1.38, and the right
        // one √0.4, about 0.63: the side turned away from fades while the other gains.
        const float toLeft = x < 0.5f ? std::sqrt(x + 0.5f) + std::sqrt(0.5f - x) : std::sqrt(2.0f - 2.0f * x);
        const float toRight = x < 0.5f ? std::sqrt(2.0f * x) : std::sqrt(x - 0.5f) + std::sqrt(1.5f - x);
        EXPECT_NEAR(s.left, sample * gain * toLeft, 1e-4f);
        EXPECT_NEAR(s.right, sample * gain * toRight, 1e-4f);
        // A pitch of 0.5 plays at the original rate, and the range reaches one octave down and up.
        // The first slot's 0.3 gives a ratio of about 0.76, so its 2000 frames last about 2639.
        const float rateRatio = std::pow(2.0f, 2.0f * settings.pitch - 1.0f);
        EXPECT_NEAR(s.length, 2000.0f / rateRatio, 3.0f);
    }

    ScratchFolder folder;
    std::string paths[2];
    ProgramRecord record;
};

TEST_F(TwoSamples, ChunkWrittenByHandLoadsAndSoundsAfterARoundTrip) {
    const Chunk handWritten = bytesOf(record) + samplePart({paths[0], paths[1]});
    auto first = loadPlugin(DRUMLET2_PATH);
    ASSERT_TRUE(first->setChunk(handWritten, true));
    // The stored settings are put back over the ones the loads gave.
    EXPECT_EQ(first->getChunk(true), handWritten);

    auto second = loadPlugin(DRUMLET2_PATH);
    // The first plug-in was loaded in the program form and the second gets the bank form, so the
    // two renders compare both ways in.
    ASSERT_TRUE(second->setChunk(first->getChunk(false), false));
    // The notes are far enough apart for the slower first sound, about 2639 frames, to end before
    // the second begins.
    const Render render = renderNotes(*second, {100, 6000}, 10000);
    expectSound(soundAt(render, 100), 0.5f, record.sampleSettings[0]);
    expectSound(soundAt(render, 6000), 0.25f, record.sampleSettings[1]);
    const Render again = renderNotes(*first, {100, 6000}, 10000);
    EXPECT_EQ(render.left, again.left);
    EXPECT_EQ(render.right, again.right);
}

TEST_F(TwoSamples, MissingFileKeepsItsSlotAndPath) {
    const std::string missing = folder.file("gone.wav");
    const Chunk chunk = bytesOf(record) + samplePart({paths[0], missing, paths[1]});
    auto plugin = loadPlugin(DRUMLET2_PATH);
    // A file that cannot be found does not make the chunk invalid: it is accepted, with the other
    // samples in place.
    ASSERT_TRUE(plugin->setChunk(chunk, true));
    // Saved again, nothing is lost: the file comes back when it is there again.
    EXPECT_EQ(plugin->getChunk(true), chunk);

    const Render render = renderNotes(*plugin, {100, 4000, 8000}, 12000);
    expectSound(soundAt(render, 100), 0.5f, record.sampleSettings[0]);
    EXPECT_EQ(soundAt(render, 4000).length, 0);  // the empty slot plays silence
    // The sample after it is still third, with the third slot's settings.
    expectSound(soundAt(render, 8000), 0.25f, record.sampleSettings[2]);

    // Loading the plug-in's own chunk again is what makes it look for the file a second time; the
    // slot that was silent must then sound.
    writeFile(missing, toneWav(44100));
    ASSERT_TRUE(plugin->setChunk(plugin->getChunk(true), true));
    EXPECT_NE(soundAt(renderNotes(*plugin, {100, 4000}, 6000), 4000).length, 0);
}

TEST_F(TwoSamples, ValuesOutsideTheRangeNeitherIndexNorCrash) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every ordered comparison, so a range check written the wrong way round lets it
    // through. The huge values do not fit an integer index, and 2 and -1 lie just outside the
    // range of a parameter.
    for (float fill : {nan, inf, -inf, 1e30f, -1e30f, 2.0f, -1.0f}) {
        SCOPED_TRACE(fill);
        ProgramRecord wild = record;
        for (float& v : wild.values) v = fill;
        for (SampleSettings& s : wild.sampleSettings) s = {fill, fill, fill};
        for (float& v : wild.velocitySplits) v = fill;
        for (float loop : {0.0f, 0.5f, 1.0f}) {
            auto plugin = loadPlugin(DRUMLET2_PATH);
            // In the first round the play mode takes the wild value as well. The other rounds give
            // it a valid setting, so that the remaining wild values also meet those modes.
            wild.values[kPlayMode] = loop == 0.0f ? fill : loop;
            ASSERT_TRUE(plugin->setChunk(bytesOf(wild) + samplePart({paths[0], paths[1]}), true));
            for (int i = 0; i < kTriggerParamCount; ++i) {
                // The texts are not compared; the calls only have to return for every parameter.
                plugin->paramDisplay(i);
                plugin->paramLabel(i);
            }
            // Three notes put the wild settings through playback. The output is not checked, as no
            // particular sound is expected.
            renderNotes(*plugin, {10, 300, 700}, 3000);
        }
    }
}

// A drum track replaced from the command line: plughost hands its --sample files over in a chunk.
TEST_F(TwoSamples, PlughostRenderReplacesHitsWithTheGivenSample) {
    // A burst of ten frames from 1000 to 1009, at about 0.92 of full scale, with silence around
    // it.
    Bytes hit;
    for (int i = 0; i < 8000; ++i) appendLE(hit, static_cast<std::uint16_t>(i >= 1000 && i < 1010 ? 30000 : 0), 2);
    const std::string in = folder.file("hit.wav"), out = folder.file("out.wav");
    writeFile(in, riff({chunk("fmt ", fmtContent(1, 1, 44100, 16), false), chunk("data", hit, false)}));
    const std::string command = std::string(PLUGHOST_PATH) + " render " + DRUMLET2_PATH + " --in '" + in + "' --out '" +
                                out + "' --sample '" + paths[0] + "' --set 'Dry Level=0' --set 'Level Mod=0' --set 'Filter Mod=0'";
    // The paths are quoted for the shell, and a status of 0 means that the command ran and
    // reported success.
    ASSERT_EQ(std::system(command.c_str()), 0);
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    const double rate = readWavFile(out.c_str(), frames, left, right);
    const Decoded rendered = takeArrays(rate, frames, left, right);
    ASSERT_EQ(rendered.frames, 8000);
    // Silence before the hit, then the steady sample at unity for its 2000 frames.
    EXPECT_EQ(rendered.left[900], 0.0f);
    // Counts the frames at the sample's own level of 0.5. About 2000 of them mean that the burst
    // started the sample once and that it played to its end.
    int sounding = 0;
    for (float v : rendered.left) sounding += std::fabs(v - 0.5f) < 1e-4f;
    EXPECT_NEAR(sounding, 2000, 4);
}

}  // namespace
