// The control ports in the units the display shows: a port value turned into a plug-in value makes
// the plug-in display that value, for every parameter of both plug-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lv2/ParamSurvey.h"
#include "tests/support/LoadPlugin.h"

namespace {

// Reads the plug-in's display text and label back as a number in port units, with numeric telling
// whether the text could be read as one. A sampleRate parameter's port counts in fractions of the
// sample rate, so a displayed 11025 becomes 0.25.
double displayed(plughost::PluginInstance& plugin, const PortParam& p, bool& numeric) {
    double number = 0.0;
    numeric = readDisplayNumber(plugin.paramDisplay(p.index), plugin.paramLabel(p.index), number);
    return p.sampleRate ? number / 44100.0 : number;
}

// Surveys the plug-in's parameters and tests each by its kind, setting port values through
// toPlugin and comparing what the plug-in then displays. It returns void because the ASSERT macros
// leave the function with a bare return.
void checkPlugin(const char* path) {
    auto plugin = loadPlugin(path);
    ASSERT_TRUE(plugin);
    const std::vector<PortParam> params = surveyParameters(plugin->effect());
    ASSERT_EQ(static_cast<int>(params.size()), plugin->numParams());
    for (const PortParam& p : params) {
        SCOPED_TRACE(p.name);
        EXPECT_LE(p.portMin, p.portDefault);
        EXPECT_GE(p.portMax, p.portDefault);
        switch (p.kind) {
            case PortParam::Kind::Toggle:
            case PortParam::Kind::Steps:
                for (const PortStep& step : p.steps) {
                    // The step's port value must bring up exactly the text the survey recorded,
                    // and the value the plug-in then holds must map back to that same port value.
                    plugin->setParam(p.index, p.toPlugin(step.x));
                    EXPECT_EQ(plugin->paramDisplay(p.index), step.text);
                    EXPECT_EQ(p.toPort(plugin->getParam(p.index)), step.x);
                }
                break;
            case PortParam::Kind::Continuous: {
                // What the display shows, set as a port value, shows again within a step of the
                // display's rounding, across the range.
                const double span = p.portMax - p.portMin;
                // Tries 39 settings from 1/40 to 39/40; the two ends are checked exactly after the
                // loop.
                for (int k = 1; k < 40; ++k) {
                    plugin->setParam(p.index, static_cast<float>(k) / 40.0f);
                    bool numeric = false;
                    const double shown = displayed(*plugin, p, numeric);
                    // A setting shown as a word has no number to feed back, so it is passed over.
                    if (!numeric) continue;
                    plugin->setParam(p.index, p.toPlugin(static_cast<float>(shown)));
                    const double again = displayed(*plugin, p, numeric);
                    EXPECT_TRUE(numeric);
                    // The tolerance is 1% of the port range plus 2% of the value: with a range of
                    // 200 and 100 shown, the second reading may differ by 4.
                    EXPECT_NEAR(again, shown, 0.01 * span + 0.02 * std::fabs(shown)) << "at " << k << "/40";
                }
                // The ends of the range are the plug-in's ends.
                EXPECT_EQ(p.toPlugin(p.tableX.front()), 0.0f);
                EXPECT_EQ(p.toPlugin(p.tableX.back()), 1.0f);
                break;
            }
            case PortParam::Kind::Plain:
                // A plain port carries the plug-in's own value through unchanged.
                EXPECT_EQ(p.toPlugin(0.25f), 0.25f);
                break;
        }
    }
}

TEST(ParamSurveyTest, Drumlet2PortsSetWhatTheDisplayShows) { checkPlugin(DRUMLET2_PATH); }
TEST(ParamSurveyTest, PrickelPortsSetWhatTheDisplayShows) { checkPlugin(PRICKEL_PATH); }

TEST(ParamSurveyTest, KindsAndUnitsOfDrumlet2) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    ASSERT_TRUE(plugin);
    const std::vector<PortParam> params = surveyParameters(plugin->effect());
    // Returns a reference into params, so params must outlive each use of the result.
    auto find = [&](const std::string& name) -> const PortParam& {
        for (const PortParam& p : params)
            if (p.name == name) return p;
        ADD_FAILURE() << name;
        // The failure is already recorded; the first parameter only gives the reference something
        // to refer to, so expectations that follow for that name say nothing.
        return params[0];
    };
    EXPECT_EQ(find("Filter Listen").kind, PortParam::Kind::Toggle);
    EXPECT_TRUE(find("Play Mode").enumeration);
    EXPECT_EQ(find("Play Mode").steps.size(), 3u);
    EXPECT_TRUE(find("Multi Mode").enumeration);
    EXPECT_EQ(find("Multi Mode").steps.size(), 6u);
    EXPECT_TRUE(find("Peak Freq").sampleRate);
    EXPECT_EQ(find("Hold time").unit, "ms");
    EXPECT_FLOAT_EQ(find("Hold time").portDefault, 40.0f);
    EXPECT_FLOAT_EQ(find("Trigger Level").portDefault, -16.5f);
    EXPECT_FLOAT_EQ(find("Dry Level").portMax, 200.0f);
    EXPECT_FLOAT_EQ(find("Sample Panorama").portMin, -100.0f);
}

}  // namespace
