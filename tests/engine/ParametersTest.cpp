// Drumlet2's parameters, program and host queries, seen through the plug-in file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/LoadPlugin.h"

namespace {

// Loads the plug-in file and questions it through the host interface, comparing identity,
// parameter texts, stored values, program names and tail length with fixed expectations. The
// fixture loads a fresh instance for each test, so a value, name or sample rate set in one test
// can't reach the next. Most tests set a value through the host and read it back as text or
// number. Expected frequencies and tail lengths depend on the sample rate, which is 44100 unless a
// test changes it.
class TriggerParameters : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so the tests use the pointer
    // without checking it again.
    void SetUp() override { plugin = loadPlugin(DRUMLET2_PATH); ASSERT_TRUE(plugin); }
    std::unique_ptr<plughost::PluginInstance> plugin;
};

// These are the values a host reads to identify the plug-in and decide how to connect it, so they
// are compared exactly.
TEST_F(TriggerParameters, HostSeesAnEffectWithTwoInsTwoOutsAndOneProgram) {
    const AEffect* e = plugin->effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, fourCharCode('D', 'r', 'L', 't'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // Valid indices are therefore 0 to 26; the tables of defaults further down cover the first 25.
    EXPECT_EQ(e->numParams, 27);
    EXPECT_EQ(e->numPrograms, 1);
    const int32 wanted = effFlagsHasEditor | effFlagsHasVu | effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks;
    // The whole flag word is compared, so an extra flag fails the test just as a missing one does.
    EXPECT_EQ(e->flags, wanted);
    EXPECT_EQ(plugin->effectName(), "Drumlet2");
    EXPECT_EQ(plugin->productString(), "Drumlet2");
    EXPECT_EQ(plugin->vendorString(), "Morvane");
    EXPECT_EQ(plugin->vendorVersion(), 131842);
    EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
    // Two seconds of frames at the starting rate: 2 * 44100.
    EXPECT_EQ(plugin->dispatch(effGetTailSize), 88200);
    EXPECT_EQ(plugin->canDo("receiveVstEvents"), 1);
    EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(plugin->canDo("sendVstMidiEvent"), 1);
    EXPECT_EQ(plugin->canDo("sendVstEvents"), 1);
    EXPECT_TRUE(plugin->wantsMidi) << "resume asks the host for MIDI";
    // The plug-in answers by pointing this at a rectangle, so the address of the pointer is
    // passed. Starting from null lets the check below catch a reply that left it unset.
    ERect* rect = nullptr;
    EXPECT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 600);
    EXPECT_EQ(rect->bottom - rect->top, 200);
}

// The four tables run in parallel by parameter index, so a parameter inserted in the middle shifts
// every later entry in all of them.
TEST_F(TriggerParameters, DefaultsAt44100) {
    const char* names[] = {"LowCut Freq", "HighCut Freq", "Peak Freq", "Peak Gain", "Peak Q", "Filter Listen",
                           "PreTrigger Gain", "Hold time", "Trigger Smooth", "Trigger Level", "Play Mode",
                           "Sample Select", "Sample Pitch", "Sample Level", "Sample Panorama", "Level Mod",
                           "Filter Mod", "Pitch Mod", "Multi Mode", "Crossfade", "Dry Level", "Wet Level",
                           "Lookahead", "Retrigger", "Hit Note"};
    const char* labels[] = {"Hz", "kHz", "kHz", "db", "Oct", "", "db", "ms", "ms", "db", "", "",
                            "Oct", "db", "", "%", "%", "Oct", "", "%", "%", "%", "ms", "db", ""};
    // Texts for the values in the next table. Trigger Level at 0.15, for example, is 20 *
    // log10(0.15) = -16.48 dB, shown as -16.5.
    const char* displays[] = {"byp",  "byp",  "3.33", "byp",  "0.51",    "OFF",  "0.0",   "40.0",
                              "0.59", "-16.5", "one shot", "1",   "0.00",    "0.00", "0",     "50.0",
                              "20.0", "0.00", "dynamic", "25.0", "100.0", "100.0", "off",     "off",
                              "off"};
    const float defaults[] = {0.0f, 1.0f, 0.5f, 0.5f, 0.25f, 0.0f, 0.5f, 0.2f, 0.1f, 0.15f, 0.5f,
                              0.0f, 0.5f, 0.5f, 0.5f, 0.5f,  0.2f, 0.5f, 0.0f, 0.25f, 0.5f, 0.5f,
                              0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plugin->paramName(i), names[i]);
        EXPECT_EQ(plugin->paramLabel(i), labels[i]);
        EXPECT_EQ(plugin->paramDisplay(i), displays[i]);
        // Exact comparison works because a default must come back as the very float given here,
        // with no conversion on the way.
        EXPECT_EQ(plugin->getParam(i), defaults[i]);
    }
}

// The display and the label both depend on the current value: the frequency parameters switch
// between Hz and kHz, and some ends of the range show a word in place of a number.
TEST_F(TriggerParameters, DisplayRules) {
    struct Case {
        int index;
        float value;
        const char* display;
        const char* label;
    };
    // Frequencies are cut, not rounded: 4658.1 Hz reads 4.65. HighCut at 0.5 is 0.125 * 44100 =
    // 5512.5 Hz, hence 5.51. Retrigger is rounded: 1 + 23 * (1 - 0.5)^2 = 6.75 reads 6.8, and
    // 0.001 gives about 23.95, so 24.0, while exactly 0 reads off.
    const Case cases[] = {
        {2, 0.6f, "4.65", "kHz"},       // 0.105625 * 44100 = 4658.1 Hz
        {0, 0.1f, "110", "Hz"},         // 0.0025 * 44100 = 110.25 Hz
        {0, 0.2f, "441", "Hz"},
        {1, 0.1f, "220", "Hz"},
        {1, 0.5f, "5.51", "kHz"},
        {2, 0.0f, "27.5", "Hz"},        // 0.000625 * 44100
        {3, 0.0f, "-24.0", "db"},
        {3, 1.0f, "24.0", "db"},
        {8, 1.0f, "50.0", "ms"},        // 50.000 cut to four characters
        {8, 0.0f, "0.10", "ms"},
        {9, 1.0f, "0.0", "db"},
        {9, 0.0f, "-inf", "db"},
        {10, 0.0f, "gate", ""},
        {10, 0.5f, "one shot", ""},
        {10, 1.0f, "loop", ""},
        {14, 0.25f, "50L", ""},
        {14, 1.0f, "100R", ""},
        {14, 0.0f, "100L", ""},
        {15, 0.0f, "off", "%"},
        {16, 0.0f, "off", "%"},
        {19, 0.0f, "off", "%"},
        {20, 0.0f, "off", "%"},
        {21, 1.0f, "200.0", "%"},
        {18, 0.2f, "sequence", ""},
        {18, 0.4f, "random", ""},
        {18, 0.6f, "stack", ""},
        {18, 0.8f, "dynastack", ""},
        {18, 1.0f, "manual", ""},
        {12, 1.0f, "1.00", "Oct"},
        {13, 0.0f, "-15.00", "db"},
        {22, 0.5f, "5.0", "ms"},
        {22, 1.0f, "10.0", "ms"},
        {22, 0.0123f, "0.1", "ms"},
        {23, 0.5f, "6.8", "db"},        // 1 + 23 * 0.25 = 6.75, the rise that starts a new hit
        {23, 1.0f, "1.0", "db"},
        {23, 0.001f, "24.0", "db"},
        {23, 0.0f, "off", "db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.index << " at " << c.value);
        // The value must be set before either text is read, since the label can change with it.
        // Setting it first also lets the rows share one instance.
        plugin->setParam(c.index, c.value);
        EXPECT_EQ(plugin->paramDisplay(c.index), c.display);
        EXPECT_EQ(plugin->paramLabel(c.index), c.label);
    }
}

// Unlike the other parameters, this one keeps a switch state, not the float sent: below 0.5 it
// reads back as 0, from 0.5 up as 1.
TEST_F(TriggerParameters, FilterListenStoresOnOrOff) {
    plugin->setParam(5, 0.49f);
    EXPECT_EQ(plugin->getParam(5), 0.0f);
    plugin->setParam(5, 0.5f);
    EXPECT_EQ(plugin->getParam(5), 1.0f);
    EXPECT_EQ(plugin->paramDisplay(5), "ON");
}

TEST_F(TriggerParameters, SampleSelectStaysAtTheFirstEmptySlot) {
    // No sample is loaded, so every value selects slot 0.
    plugin->setParam(11, 1.0f);
    EXPECT_EQ(plugin->paramDisplay(11), "1");
}

TEST_F(TriggerParameters, OutOfRangeIndicesAndValues) {
    // With 27 parameters, 27 is the first index past the end. Reads there give placeholder texts
    // or zero.
    EXPECT_EQ(plugin->paramName(27), "-");
    EXPECT_EQ(plugin->paramLabel(27), "");
    EXPECT_EQ(plugin->paramDisplay(27), "0");
    EXPECT_EQ(plugin->paramName(-1), "-");
    EXPECT_EQ(plugin->getParam(27), 0.0f);
    // Writes outside the range, on either side, must be dropped without effect.
    plugin->setParam(27, 0.7f);
    plugin->setParam(-5, 0.7f);
    EXPECT_EQ(plugin->getParam(27), 0.0f);

    // Any float a host sends is stored, and the texts stay within the tables.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), -3.0f, 7.5f,
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float value : odd)
        for (int i = 0; i < 25; ++i) {
            plugin->setParam(i, value);
            const std::string text = plugin->paramDisplay(i);
            EXPECT_LE(text.size(), 15u) << i;
            // The result is ignored; the call only has to return for such values, because choosing
            // a label may involve the value.
            plugin->paramLabel(i);
        }
    // Values beyond the range select the nearest end of a mode list, and NaN selects the first
    // mode.
    plugin->setParam(10, 7.5f);
    EXPECT_EQ(plugin->paramDisplay(10), "loop");
    plugin->setParam(18, -3.0f);
    EXPECT_EQ(plugin->paramDisplay(18), "dynamic");
    plugin->setParam(18, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(plugin->paramDisplay(18), "dynamic");
}

// Until it is renamed, the program has a numbered name in the indexed query and a plain one in the
// direct query. After a rename both return the given text, and indices other than 0 return 0.
TEST_F(TriggerParameters, ProgramNames) {
    char name[64] = {};
    EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, 0, 0, name), 1);
    EXPECT_STREQ(name, "Init 1");
    EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, 1, 0, name), 0);
    EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, -1, 0, name), 0);
    EXPECT_EQ(plugin->programName(), "Init");

    // A writable array, because dispatch takes a non-const pointer, which a string literal can't
    // supply.
    char renamed[] = "Big Room Kick";
    plugin->dispatch(effSetProgramName, 0, 0, renamed);
    EXPECT_EQ(plugin->programName(), "Big Room Kick");
    EXPECT_EQ(plugin->dispatch(effGetProgramNameIndexed, 0, 0, name), 1);
    EXPECT_STREQ(name, "Big Room Kick");

    // A name longer than the record holds is cut to 23 characters.
    char longName[] = "A name far longer than twenty-three characters";
    plugin->dispatch(effSetProgramName, 0, 0, longName);
    EXPECT_EQ(plugin->programName(), std::string(longName).substr(0, 23));
}

TEST_F(TriggerParameters, ProgramChangeReappliesTheValues) {
    // 0.8 differs from the default of 0.5, so a program change that reset the values would show.
    plugin->setParam(20, 0.8f);
    plugin->dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(plugin->getParam(20), 0.8f);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 0);
    plugin->dispatch(effSetProgram, 0, 5);  // there is no program 5
    EXPECT_EQ(plugin->dispatch(effGetProgram), 0);
}

// The tail stays two seconds long, 2 * 48000 frames. The Peak Freq text follows the new rate
// although the parameter isn't set again: at its default of 0.5 it read 3.33 at 44100.
TEST_F(TriggerParameters, TailFollowsTheSampleRate) {
    plugin->setSampleRate(48000.0f);
    EXPECT_EQ(plugin->dispatch(effGetTailSize), 96000);
    EXPECT_EQ(plugin->paramDisplay(2), "3.63");  // 0.075625 * 48000 = 3630 Hz
}

}  // namespace
