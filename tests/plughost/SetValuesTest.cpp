// --set in the units people read: the value a setting in dB, Hz, ms, st, %, a note or a named position
// gives, read back through the dispatcher, is the parameter table's own conversion of it, at the
// plug-in's rate; what a parameter does not take is refused with what it takes; a plug-in plughost
// has no table for takes 0..1 only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <string>
#include <vector>

#include "spike/SpikeParamTable.h"
#include "tests/plughost/RunPlughost.h"
#include "tests/support/LoadPlugin.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/ParamValues.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/ProgramRecord.h"
#include "trigger/engine/TriggerChunkCodec.h"
#include "trigger/engine/TriggerParams.h"

namespace {

// One row: the text as typed and the number it has to mean. The number is in the table's unit,
// which may differ from the typed one: -3 st is -3 / 12 = -0.25 octaves.
struct Setting {
    const char* parameter;
    const char* text;
    float real;           // in the table's unit; ignored for a named position
    const char* display;  // what the plug-in shows then; empty: not checked
};

// Reads each text, sets the result on a loaded plug-in and compares what the plug-in then holds
// with the table's own conversion. The plug-in stays the same for the whole list, so each row
// starts from the values the earlier ones left.
void expectSettings(const std::string& path, const core::ParamTable& table, float rate, const std::vector<Setting>& settings) {
    auto plugin = loadPlugin(path, rate);
    ASSERT_TRUE(plugin);
    // Compares addresses: plughost has to find this very table, not one with equal contents.
    ASSERT_EQ(plughost::knownParamTable(*plugin), &table);
    core::ParamContext context;
    // Must be the rate the plug-in was loaded with, or the expected values for frequencies would
    // belong to another range.
    context.sampleRate = rate;
    for (const Setting& s : settings) {
        SCOPED_TRACE(std::string(s.parameter) + "=" + s.text + " at " + std::to_string(rate));
        const int index = plugin->findParam(s.parameter);
        ASSERT_GE(index, 0);
        // Starts outside 0 to 1, so a reader that reports success without giving a value does not
        // go unnoticed.
        float value = -1.0f;
        std::string error;
        ASSERT_TRUE(plughost::readParamValue(*plugin, index, s.text, value, error)) << error;
        // Reading only works out the value; the plug-in changes here.
        plugin->setParam(index, value);
        const core::ParamInfo& p = table[index];
        float expected = p.fromReal(s.real, context);
        // A named position replaces the converted number. Case is ignored, so "Dynastack" finds
        // "dynastack" and "on" finds "ON", while "-inf dB" equals no bare name and keeps the
        // conversion of -INFINITY. A parameter without names ends the loop at once.
        for (int i = 0; p.namedValues && i < p.namedCount; ++i)
            if (strcasecmp(p.namedValues[i].name, s.text) == 0) expected = p.namedValues[i].value;
        // Exact equality, with no tolerance: the typed text must end in the same float as the
        // table's conversion.
        EXPECT_EQ(plugin->getParam(index), expected);
        if (*s.display) {
            EXPECT_EQ(plugin->paramDisplay(index), s.display);
        }
    }
}

TEST(SetValues, ARealValueGivesTheTablesOwnValueAtThePluginsRate) {
    // Several rows write one value in two ways: 0.04 s and 40 ms are both 40. Notes count from C-2
    // as 0, twelve to an octave, so C1 is 36, F#-2 is 6 and Bb7 is 9 * 12 + 10 = 118, shown with
    // its sharp name A#7.
    expectSettings(DRUMLET2_PATH, triggerParamTable(), 44100.0f,
                   {
                       {"Trigger Level", "-16 dB", -16.0f, "-16.0"},
                       {"Trigger Level", "-inf dB", -INFINITY, "-inf"},
                       {"HighCut Freq", "150 Hz", 150.0f, "150"},
                       {"LowCut Freq", "0.1 kHz", 100.0f, "100"},
                       {"Peak Freq", "3330Hz", 3330.0f, "3.33"},
                       {"Peak Gain", "+6 dB", 6.0f, "6.0"},
                       {"Hold time", "40 ms", 40.0f, "40.0"},
                       {"Hold time", "0.04 s", 40.0f, "40.0"},
                       {"Trigger Smooth", "  2.5ms ", 2.5f, "2.50"},
                       {"Sample Pitch", "-3 st", -0.25f, "-0.25"},
                       {"Pitch Mod", "0.5 oct", 0.5f, "0.50"},
                       {"Sample Panorama", "-50 %", -50.0f, "50L"},
                       {"Dry Level", "100%", 100.0f, "100.0"},
                       {"Lookahead", "5 ms", 5.0f, "5.0"},
                       {"Retrigger", "6 dB", 6.0f, ""},
                       {"Hit Note", "C1", 36.0f, "36 C1"},
                       {"Hit Note", "F#-2", 6.0f, "6 F#-2"},
                       {"Hit Note", "Bb7", 118.0f, "118 A#7"},
                       {"Play Mode", "loop", 0.0f, "loop"},
                       {"Multi Mode", "Dynastack", 0.0f, "dynastack"},
                       {"HighCut Freq", "byp", 0.0f, "byp"},
                       {"Filter Listen", "on", 0.0f, "ON"},
                       {"Lookahead", "off", 0.0f, "off"},
                   });
    // The frequencies follow the rate: the same 150 Hz is another value at 96 kHz, and 30 kHz fits.
    expectSettings(DRUMLET2_PATH, triggerParamTable(), 96000.0f,
                   {{"HighCut Freq", "150 Hz", 150.0f, "150"}, {"HighCut Freq", "30 kHz", 30000.0f, "30.0"}});
    // A second plug-in with a table of its own. Its display shows 12 for 12.5 %, but the value
    // compared is that of 12.5.
    expectSettings(PRICKEL_PATH, spikeParamTable(), 44100.0f,
                   {{"Swing Amount", "30 %", 30.0f, "30"}, {"Humanize", "12.5%", 12.5f, "12"}});
}

// A refusal has three parts here: the reader returns false, its message says what would be taken,
// and the plug-in keeps its value.
TEST(SetValues, WhatAParameterDoesNotTakeIsRefusedWithWhatItTakes) {
    struct Case {
        const char* path;
        const char* parameter;
        const char* text;
        // A part of the message, found anywhere in it, so the wording around it is free.
        const char* message;
    };
    // A bare number is only ever a value from 0 to 1: "2" is no third play mode, "36" no note
    // number and "3" no slot. The upper end for frequencies is half the rate, 22050 Hz at 44100
    // Hz, which is why 30 kHz fails here but passes at 96 kHz. A NaN needs a row of its own
    // because every ordered comparison with it is false, so a plain range check could let it
    // through.
    const Case cases[] = {
        {DRUMLET2_PATH, "Trigger Level", "2", "must be a number from 0 to 1, a value in dB (-inf to 0 dB) or one of: -inf"},
        {DRUMLET2_PATH, "Trigger Level", "3 dB", "Trigger Level goes from -inf to 0 dB: 3 dB lies beyond"},
        {DRUMLET2_PATH, "HighCut Freq", "30 kHz", "HighCut Freq goes from 0 to 22050 Hz at 44100 Hz: 30 kHz lies beyond"},
        {DRUMLET2_PATH, "Hold time", "40 Hz", "a value in ms or s (0 to 999 ms), not 40 Hz"},
        {DRUMLET2_PATH, "Play Mode", "2", "must be a number from 0 to 1 or one of: gate, one shot, loop"},
        {DRUMLET2_PATH, "Hit Note", "36", "a note such as C1 (middle C is C3) or one of: off"},
        {DRUMLET2_PATH, "Hit Note", "H2", "not H2"},
        {DRUMLET2_PATH, "Level Mod", "nan %", "not nan %"},
        {DRUMLET2_PATH, "Sample Select", "3", "must be a number from 0 to 1"},
        {DELAY_TEST_PLUGIN_PATH, "Delay", "5 ms", "must be a number from 0 to 1: plughost knows the units of its own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + "=" + c.text);
        // Loaded without naming a rate; the message expected for HighCut Freq shows that this
        // means 44100 Hz.
        auto plugin = loadPlugin(c.path);
        ASSERT_TRUE(plugin);
        const int index = plugin->findParam(c.parameter);
        ASSERT_GE(index, 0);
        const float before = plugin->getParam(index);
        float value = before;
        std::string error;
        EXPECT_FALSE(plughost::readParamValue(*plugin, index, c.text, value, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The reader is handed the plug-in itself, so this makes sure that it did not set anything
        // on the way to refusing.
        EXPECT_EQ(plugin->getParam(index), before);
    }
}

// The whole way, as a user types it: the values land in the saved chunk, and a refusal stops the run.
TEST(SetValues, PlughostSavesTheValuesItWasGiven) {
    ScratchFolder folder;
    const std::string saved = folder.file("set.chunk");
    const PlughostResult ok = runPlughost(std::string("chunk ") + DRUMLET2_PATH + " --program --save '" + saved +
                                          "' --set 'Trigger Level=-16 dB' --set 'Hit Note=C1'");
    ASSERT_EQ(ok.status, 0) << ok.output;
    std::ifstream file(saved, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    TriggerChunk chunk;
    // The file is decoded with the plug-in's own codec and must also count as loadable, not merely
    // hold the right bytes somewhere.
    ASSERT_TRUE(loadableTriggerChunk(readTriggerChunk(bytes.data(), bytes.size(), chunk), chunk));
    float level, note;
    // The record holds its parameters as four-byte floats in index order, so a value starts at 4
    // times its index; memcpy reads it without asking for alignment.
    std::memcpy(&level, chunk.record + 4 * kTriggerLevel, 4);
    // Has to come before the next read, which would otherwise look at a value the chunk may not
    // hold.
    ASSERT_GE(chunk.valueCount, 3u);
    // Parameters from kRecordParamCount on are kept outside the record as raw bits, counted from 0
    // again.
    std::memcpy(&note, &chunk.valueBits[kHitNote - kRecordParamCount], 4);
    EXPECT_EQ(level, triggerParamTable()[kTriggerLevel].fromReal(-16.0f, {}));
    // 37 / 128 has an exact float, so plain equality is enough.
    EXPECT_EQ(note, 0.2890625f);  // note 36 is (36 + 1) / 128

    const PlughostResult refused =
        runPlughost(std::string("chunk ") + DRUMLET2_PATH + " --program --save '" + saved + "' --set 'Hold time=40 Hz'");
    // The same status as for a refused sample; the message must name the parameter, since one
    // command line can carry several settings.
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("plughost: the value of Hold time must be"), std::string::npos) << refused.output;
}

}  // namespace
