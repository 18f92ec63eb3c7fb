// A plug-in's parameters as one table: every format adapter, the editor and plughost read a
// parameter's facts here, and none works them out again from the display text.
#pragma once

#include "core/Types.h"

namespace core {

// What the real value of a parameter is measured in.
enum class Unit : std::uint8_t {
    none,          // a plain number or a switch
    hertz,         // a frequency; its range depends on the sample rate
    decibels,
    milliseconds,
    octaves,
    percent,
    noteNumber,    // a MIDI note number, -1 for off
    index,         // a choice among named values or numbered items
};

// What a parameter's conversions need of the state of the plug-in.
struct ParamContext {
    double sampleRate = 44100.0;
    int32 itemCount = 0;  // Drumlet2: the samples loaded, which bound "Sample Select"
};

// A position of a parameter with a name of its own ("off", a play mode).
struct NamedValue {
    float value;  // 0..1
    const char* name;
};

struct ParamInfo {
    const char* symbol;  // a stable identifier: LV2 port symbol, CLAP and VST 3 parameter ids
    const char* name;    // what hosts show
    Unit unit;
    float defaultValue;  // 0..1
    int32 steps;         // 0: continuous; otherwise the number of steps between 0 and 1
    bool saved;          // kept in the program chunk
    bool automatable;
    // The real value of a 0..1 value, in the unit; and the 0..1 value of a real one (clamped into
    // 0..1). Both are monotonic; the real range is toReal(0)..toReal(1) (either may be the larger).
    float (*toReal)(float value, const ParamContext& context);
    float (*fromReal)(float real, const ParamContext& context);
    // The display and the label a host shows, at most kDisplayRoom characters (text holds
    // kLongDisplayRoom + 1 bytes).
    void (*display)(float value, const ParamContext& context, char* text);
    void (*label)(float value, const ParamContext& context, char* text);
    const NamedValue* namedValues;  // the positions with a name, or null
    int32 namedCount;
};

struct ParamTable {
    const ParamInfo* rows;
    int32 count;

    bool has(int32 index) const { return index >= 0 && index < count; }
    const ParamInfo& operator[](int32 index) const { return rows[index]; }
    // The index of the parameter with this symbol or name, -1 when none has it.
    int32 find(const char* symbolOrName) const;
    // The real value's lower and upper bound at this context.
    float realMinimum(int32 index, const ParamContext& context) const;
    float realMaximum(int32 index, const ParamContext& context) const;
};

}  // namespace core
