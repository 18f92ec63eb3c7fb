// The LV2 ports as the parameter tables make them: each port value sets what the VST 2.x display
// shows for it, frequencies in Hz at any rate, and the kinds, units and names a host reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lv2/PortParams.h"
#include "spike/SpikeEffect.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

const PortParam& find(const std::vector<PortParam>& params, const std::string& name) {
    for (const PortParam& p : params)
        if (p.name == name) return p;
    ADD_FAILURE() << name;
    return params[0];
}

// Every port value a step or a point names comes back as itself, and every plug-in value through
// the port within the port's resolution, at the rates hosts run at.
void roundTrips(const core::ParamTable& table) {
    for (const PortParam& p : portParamsOf(table)) {
        for (double rate : {44100.0, 48000.0, 96000.0}) {
            for (const PortStep& point : p.scalePoints)
                EXPECT_EQ(p.toPort(p.toPlugin(point.x, rate), rate), point.x) << p.name << " " << point.text << " at " << rate;
            if (p.kind != PortParam::Kind::Continuous) continue;
            for (int k = 1; k < 16; ++k) {
                const float v = static_cast<float>(k) / 16.0f;
                const float x = p.toPort(v, rate);
                if (x <= p.portMin || x >= p.portMax) continue;  // beyond the port's range at this rate
                EXPECT_NEAR(p.toPlugin(x, rate), v, 1e-4f) << p.name << " at " << rate;
            }
        }
        EXPECT_GE(p.portDefault, p.portMin) << p.name;
        EXPECT_LE(p.portDefault, p.portMax) << p.name;
        EXPECT_NEAR(p.toPlugin(p.portDefault, 44100.0), p.pluginDefault, 1e-6f) << p.name;
    }
}

TEST(PortParams, EveryPortOfBothPlugInsRoundTrips) {
    roundTrips(triggerParamTable());
    roundTrips(spikeParamTable());
}

TEST(PortParams, KindsUnitsAndNamesOfDrumlet2) {
    const std::vector<PortParam> params = portParamsOf(triggerParamTable());
    EXPECT_EQ(find(params, "Filter Listen").kind, PortParam::Kind::Toggle);
    EXPECT_TRUE(find(params, "Play Mode").enumeration);
    EXPECT_EQ(find(params, "Play Mode").scalePoints.size(), 3u);
    EXPECT_TRUE(find(params, "Multi Mode").enumeration);
    EXPECT_EQ(find(params, "Multi Mode").scalePoints.size(), 6u);
    EXPECT_NEAR(find(params, "Hold time").portDefault, 39.96f, 1e-4f);
    EXPECT_NEAR(find(params, "Trigger Level").portDefault, -16.478f, 1e-3f);
    EXPECT_FLOAT_EQ(find(params, "Dry Level").portMax, 200.0f);
    EXPECT_FLOAT_EQ(find(params, "Sample Panorama").portMin, -100.0f);
    EXPECT_STREQ(lv2UnitOf(find(params, "Hold time").info->unit), "units:ms");
    // "Retrigger" is off at its 24 dB end, as its display says; "Hit Note" a note number, off at -1.
    const PortParam& retrigger = find(params, "Retrigger");
    EXPECT_FLOAT_EQ(retrigger.portMax, 24.0f);
    EXPECT_FLOAT_EQ(retrigger.portDefault, 24.0f);
    ASSERT_EQ(retrigger.scalePoints.size(), 1u);
    EXPECT_EQ(retrigger.scalePoints[0].text, "off");
    EXPECT_FLOAT_EQ(retrigger.scalePoints[0].x, 24.0f);
    const PortParam& hitNote = find(params, "Hit Note");
    EXPECT_EQ(hitNote.kind, PortParam::Kind::Steps);
    EXPECT_FALSE(hitNote.enumeration);
    EXPECT_FLOAT_EQ(hitNote.portMin, -1.0f);
    EXPECT_FLOAT_EQ(hitNote.portMax, 127.0f);
    EXPECT_FLOAT_EQ(hitNote.toPlugin(36.0f, 44100.0), 37.0f / 128.0f);
    EXPECT_FLOAT_EQ(hitNote.toPlugin(-1.0f, 44100.0), 0.0f);
}

// A frequency the host sets in Hz is that frequency at the rate the plug-in runs at; the top of a
// cut's range bypasses it, and the bottom of the low cut too.
TEST(PortParams, FrequenciesAreHertzAtEveryRate) {
    const std::vector<PortParam> params = portParamsOf(triggerParamTable());
    const PortParam& peak = find(params, "Peak Freq");
    const PortParam& lowCut = find(params, "LowCut Freq");
    const PortParam& highCut = find(params, "HighCut Freq");
    const core::ParamContext at44{44100.0, 0}, at96{96000.0, 0};
    EXPECT_NEAR(peak.info->toReal(peak.toPlugin(1000.0f, 44100.0), at44), 1000.0f, 0.01f);
    EXPECT_NEAR(peak.info->toReal(peak.toPlugin(1000.0f, 96000.0), at96), 1000.0f, 0.01f);
    EXPECT_NEAR(lowCut.info->toReal(lowCut.toPlugin(100.0f, 48000.0), {48000.0, 0}), 100.0f, 0.01f);
    EXPECT_EQ(highCut.toPlugin(highCut.portMax, 44100.0), 1.0f);
    EXPECT_EQ(highCut.toPlugin(highCut.portMax, 96000.0), 1.0f);
    EXPECT_EQ(highCut.toPlugin(highCut.portDefault, 48000.0), 1.0f);
    EXPECT_EQ(lowCut.toPlugin(0.0f, 96000.0), 0.0f);
    EXPECT_NEAR(peak.portDefault, 3335.06f, 0.01f);  // the plug-in's default at 44.1 kHz
}

TEST(PortParams, KindsOfPrickel) {
    const std::vector<PortParam> params = portParamsOf(spikeParamTable());
    EXPECT_EQ(find(params, "Level 0").kind, PortParam::Kind::Plain);
    EXPECT_EQ(find(params, "Loop Len").kind, PortParam::Kind::Steps);
    EXPECT_FALSE(find(params, "Loop Len").enumeration);
    EXPECT_FLOAT_EQ(find(params, "Loop Len").portDefault, 16.0f);
    EXPECT_TRUE(find(params, "Pattern").enumeration);
    EXPECT_EQ(find(params, "Pattern").scalePoints[1].text, "B");
    EXPECT_TRUE(find(params, "Unit").enumeration);
    EXPECT_FLOAT_EQ(find(params, "Unit").portDefault, 4.0f);
    EXPECT_FLOAT_EQ(find(params, "Flam Amount").portDefault, 50.0f);
}

}  // namespace
