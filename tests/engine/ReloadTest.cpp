// A saved project reloads exactly: a chunk that getChunk wrote, given to a new instance, gives the
// same chunk back and the same sound, whatever slot "Sample Select" stood at and whatever its
// settings were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/SampleBytes.h"
#include "tests/support/DrumletSamples.h"
#include "tests/support/LoadPlugin.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"

namespace {

using Chunk = std::vector<std::uint8_t>;
constexpr int kFrames = 9 * 3000;

// Nine steady samples, each of its own height and length, mono and stereo in turn.
std::vector<std::string> writeSamples(const ScratchFolder& folder) {
    std::vector<std::string> paths;
    for (int k = 0; k < kSlotCount; ++k) {
        const std::vector<float> steady(1000 + 150 * k, 0.1f + 0.05f * static_cast<float>(k));
        std::vector<std::vector<float>> channels{steady};
        if (k % 2 == 1) channels.push_back(std::vector<float>(steady.size(), -0.3f));
        paths.push_back(folder.file("steady" + std::to_string(k) + ".wav"));
        EXPECT_TRUE(drumlet::writeSampleFile(paths.back(), channels));
    }
    return paths;
}

// A note every 3000 frames: in "sequence" each plays the next sample.
struct Render {
    std::vector<float> left, right;
    bool operator==(const Render&) const = default;
};
Render renderNotes(plughost::PluginInstance& plugin) {
    constexpr int kBlock = 512;
    Render out{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    std::vector<float> in(kBlock, 0.0f), l(kBlock), r(kBlock);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {l.data(), r.data()};
    for (int start = 0; start < kFrames; start += kBlock) {
        std::vector<VstMidiEvent> events;
        for (int at = 100; at < kFrames; at += 3000)
            for (int edge : {at, at + 50}) {
                if (edge < start || edge >= start + kBlock) continue;
                VstMidiEvent e{};
                e.type = kVstMidiType;
                e.byteSize = sizeof e;
                e.deltaFrames = edge - start;
                e.midiData[0] = static_cast<char>(edge == at ? 0x90 : 0x80);
                e.midiData[1] = 60;
                e.midiData[2] = 100;
                events.push_back(e);
            }
        plugin.sendEvents(events);
        const int n = std::min(kBlock, kFrames - start);
        plugin.processReplacing(inputs, outputs, n);
        std::copy_n(l.begin(), n, out.left.begin() + start);
        std::copy_n(r.begin(), n, out.right.begin() + start);
    }
    return out;
}

// The saving instance: `count` samples loaded as a project does, then the host moves "Sample Select"
// and the selected slot's three settings.
std::unique_ptr<plughost::PluginInstance> savingInstance(const std::vector<std::string>& paths, int count,
                                                         int position) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    if (!plugin) return nullptr;
    plugin->setParam(kMultiMode, 0.25f);  // "sequence"
    plugin->setParam(kLevelMod, 0.3f);
    plugin->setParam(kDryLevel, 0.0f);
    EXPECT_TRUE(drumlet::loadSamples(*plugin, std::vector<std::string>(paths.begin(), paths.begin() + count)));
    plugin->setParam(kSampleSelect, static_cast<float>(position) / 8.0f);
    plugin->setParam(kSamplePitch, 0.44f);
    plugin->setParam(kSampleLevel, 0.62f);
    plugin->setParam(kSamplePanorama, 0.3f);
    return plugin;
}

TEST(ProjectReload, EverySelectionReloadsToTheSameBytesAndSound) {
    ScratchFolder folder;
    const std::vector<std::string> paths = writeSamples(folder);
    for (int count : {0, 1, 3, 9}) {
        for (int position = 0; position <= 8; ++position) {
            for (bool preset : {true, false}) {
                SCOPED_TRACE(std::to_string(count) + " samples, \"Sample Select\" at " + std::to_string(position) +
                             (preset ? ", program" : ", bank"));
                auto saving = savingInstance(paths, count, position);
                ASSERT_TRUE(saving);
                const Chunk saved = saving->getChunk(preset);
                auto loaded = loadPlugin(DRUMLET2_PATH);
                ASSERT_TRUE(loaded->setChunk(saved, preset));
                EXPECT_EQ(loaded->getChunk(preset), saved);
                for (int i = 0; i < kTriggerParamCount; ++i) EXPECT_EQ(loaded->paramDisplay(i), saving->paramDisplay(i));
                EXPECT_TRUE(renderNotes(*loaded) == renderNotes(*saving));

                // The record alone: the same record back, and the same sound when no sample was loaded.
                const Chunk record(saved.begin(), saved.begin() + sizeof(ProgramRecord));
                auto fromRecord = loadPlugin(DRUMLET2_PATH);
                ASSERT_TRUE(fromRecord->setChunk(record, preset));
                const Chunk again = fromRecord->getChunk(preset);
                ASSERT_GE(again.size(), record.size());
                EXPECT_EQ(Chunk(again.begin(), again.begin() + sizeof(ProgramRecord)), record);
                if (count == 0) {
                    EXPECT_TRUE(renderNotes(*fromRecord) == renderNotes(*loaded));
                }
            }
        }
    }
}

// One sample, "Sample Select" on the empty slot after it ("2") and "Sample Pitch" moved there: the
// sample's own pitch, saved as 0.5, stays 0.5 on reload.
TEST(ProjectReload, TheSelectedEmptySlotsSettingsStayInTheirSlot) {
    ScratchFolder folder;
    const std::vector<std::string> paths = writeSamples(folder);
    auto saving = savingInstance(paths, 1, 1);
    ASSERT_TRUE(saving);
    EXPECT_EQ(saving->paramDisplay(kSampleSelect), "2");
    const Chunk saved = saving->getChunk(true);
    ProgramRecord record;
    std::memcpy(&record, saved.data(), sizeof record);
    EXPECT_EQ(record.sampleSettings[0].pitch, 0.5f);
    EXPECT_EQ(record.sampleSettings[1].pitch, 0.44f);

    auto loaded = loadPlugin(DRUMLET2_PATH);
    ASSERT_TRUE(loaded->setChunk(saved, true));
    std::memcpy(&record, loaded->getChunk(true).data(), sizeof record);
    EXPECT_EQ(record.sampleSettings[0].pitch, 0.5f);
    EXPECT_EQ(record.values[kSamplePitch], 0.44f);
    EXPECT_TRUE(renderNotes(*loaded) == renderNotes(*saving));
}

}  // namespace
