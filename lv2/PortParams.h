// What an LV2 host sees of a plug-in's parameters: a control port for each, written from the core's
// parameter table. A parameter becomes one of:
// - a toggle (a switch of one step);
// - steps, whole numbers in the parameter's own units (a mode, a pattern, a note number), named
//   where its display shows a word;
// - a continuous value in its own units (Hz, dB, ms, percent, octaves);
// - the plain 0..1 value, for a parameter without a unit of its own.
// Frequencies are in Hz at the rate the plug-in runs at; their bounds cover 44.1 and 48 kHz (the
// top of a cut's range bypasses it at any rate, as its value 1 does).
#pragma once

#include <string>
#include <vector>

#include "core/ParamTable.h"

struct PortStep {
    float x;  // the port value
    std::string text;
};

struct PortParam {
    enum class Kind { Toggle, Steps, Continuous, Plain };

    int index = 0;
    const core::ParamInfo* info = nullptr;
    std::string name;
    std::string symbol;
    Kind kind = Kind::Plain;
    bool enumeration = false;  // steps whose texts are words
    float pluginDefault = 0.0f;
    float portDefault = 0.0f;
    float portMin = 0.0f;
    float portMax = 1.0f;
    std::vector<PortStep> scalePoints;

    // The plug-in's 0..1 value of a port value, and back, at the plug-in's sample rate.
    float toPlugin(float port, double sampleRate) const;
    float toPort(float value, double sampleRate) const;
};

std::vector<PortParam> portParamsOf(const core::ParamTable& table);

// The LV2 unit of a parameter, empty when it has none.
const char* lv2UnitOf(core::Unit unit);
