// Drumlet2 and Prickel through CLAP as their VST 2.x builds show them: the same names, vendor and
// version, the same parameters in the same order with the same values and displays, and ids that
// stay what projects saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/support/LoadPlugin.h"
#include "tools/plughost/ClapEffect.h"
#include "tools/plughost/ClapInstance.h"

namespace {

struct Pair {
    const char* vst;
    const char* clap;
};

const Pair kPairs[] = {{DRUMLET2_PATH, DRUMLET2_CLAP_PATH}, {PRICKEL_PATH, PRICKEL_CLAP_PATH}};

TEST(BothFormats, TheCLAPBuildShowsWhatTheVst2BuildShows) {
    for (const Pair& pair : kPairs) {
        auto vst = loadPlugin(pair.vst);
        auto clap = loadPlugin(pair.clap);
        ASSERT_TRUE(vst && clap);
        ASSERT_TRUE(clap->clap());
        const clap_plugin_descriptor& d = clap->clap()->instance()->descriptor();
        EXPECT_EQ(d.name, vst->effectName());
        EXPECT_EQ(d.vendor, vst->vendorString());
        const int32 version = vst->vendorVersion();
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%d", version >> 16, (version >> 8) & 0xff, version & 0xff);
        EXPECT_STREQ(d.version, text);
        EXPECT_EQ(clap->effect()->numOutputs, vst->effect()->numOutputs);
        EXPECT_EQ(clap->canDo("receiveVstMidiEvent"), vst->canDo("receiveVstMidiEvent"));
        EXPECT_EQ(clap->canDo("sendVstMidiEvent"), vst->canDo("sendVstMidiEvent"));
        ASSERT_EQ(clap->numParams(), vst->numParams());
        std::set<clap_id> ids;
        for (int i = 0; i < vst->numParams(); ++i) {
            EXPECT_EQ(clap->paramName(i), vst->paramName(i)) << i;
            EXPECT_EQ(clap->getParam(i), vst->getParam(i)) << vst->paramName(i);
            EXPECT_EQ(clap->paramDisplay(i), vst->paramDisplay(i)) << vst->paramName(i);
            // Off the steps too: a value any 0..1 host set shows and plays as there.
            for (float v : {0.3f, 0.77f}) {
                vst->setParam(i, v);
                clap->setParam(i, v);
                EXPECT_EQ(clap->getParam(i), vst->getParam(i)) << vst->paramName(i) << " at " << v;
                EXPECT_EQ(clap->paramDisplay(i), vst->paramDisplay(i)) << vst->paramName(i) << " at " << v;
            }
            ids.insert(clap->clap()->instance()->parameters()[i].id);
        }
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(vst->numParams())) << "ids are unique";
    }
}

// Hosts keep these in projects and automation: a change of a symbol must not move them.
TEST(BothFormats, Drumlet2sParameterIdsStay) {
    auto clap = loadPlugin(DRUMLET2_CLAP_PATH);
    ASSERT_TRUE(clap);
    const std::vector<clap_id> expected = {
        996864914,  1524592918, 202961337,  920179536,  1603501106, 1463367555, 271575004,
        1396480196, 1167357650, 727830698,  422158775,  347403808,  1570309262, 1006356318,
        1481758107, 1240414746, 2097897612, 730825486,  1153059120, 384240293,  1141805731,
        45588126,   1746739475, 1773540428, 1709527167};
    const auto& params = clap->clap()->instance()->parameters();
    ASSERT_GE(params.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(params[i].id, expected[i]) << params[i].name;
}

}  // namespace
