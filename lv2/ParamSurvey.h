// What an LV2 host sees of a VST 2.x plug-in's parameters. Each parameter is read off the plug-in
// itself (its name, default and the texts its display shows across the range), so the ports follow
// the parameter table without a second copy of it. A parameter becomes one of:
// - a toggle, when its display shows two words;
// - steps (an enumeration of its texts, or integers), when each text covers one stretch of the range;
// - a continuous value in the units the display shows, through a table of display readings;
// - the plain 0..1 value, when the display says nothing usable (a constant text, a reading that is
//   not monotonic).
#pragma once

#include <string>
#include <vector>

#include "host/vst2.h"

struct PortStep {
    float x;  // the port value
    float v;  // the plug-in value that shows it
    std::string text;
};

struct PortParam {
    enum class Kind { Toggle, Steps, Continuous, Plain };

    int index = 0;
    std::string name;
    std::string symbol;
    std::string unit;  // the display's label, "kHz" read as "Hz"
    Kind kind = Kind::Plain;
    bool enumeration = false;  // steps whose texts are words
    bool sampleRate = false;   // continuous values given as fractions of the sample rate
    float pluginDefault = 0.0f;
    float portDefault = 0.0f;
    float portMin = 0.0f;
    float portMax = 1.0f;
    std::vector<PortStep> steps;          // toggles and steps, in plug-in value order
    std::vector<float> tableV, tableX;    // continuous: plug-in values and the port values they show
    std::vector<PortStep> scalePoints;    // continuous: texts shown instead of a number

    float toPlugin(float port) const;
    float toPort(float value) const;
};

// Surveys the plug-in behind effect; the plug-in's parameter values are put back afterwards, though
// its other state may not be: use an instance made for the purpose.
std::vector<PortParam> surveyParameters(AEffect* effect);

// Reads a display text as a number in the label's units; false when it is a word.
bool readDisplayNumber(const std::string& text, const std::string& label, double& number);
