// A parameter's value as a person writes it, read against the parameter table alone: a real value in
// a unit the parameter is measured in ("-16 dB", "150 Hz", "1.5 kHz", "40 ms", "-3 st", "50 %"), a
// note name for a note number ("C1", middle C being C3 as the plug-ins show it), or the name of a
// named position ("off", "loop"). The 0..1 value is the table's fromReal of the real value; no
// display text is parsed and nothing is searched for.
#pragma once

#include "core/ParamTable.h"

namespace core {

struct ParamInput {
    enum class Result : std::uint8_t {
        value,        // read: value holds the 0..1 value
        plainNumber,  // a number without a unit (real): the caller says what it means
        unreadable,   // neither a number with a unit, a note, nor a name the parameter has
        wrongUnit,    // a number with a unit this parameter is not measured in
        outOfRange,   // a real value (real) beyond the parameter's range
    };
    Result result = Result::unreadable;
    float value = 0.0f;
    double real = 0.0;
};

ParamInput readParamInput(const ParamTable& table, int32 index, const char* text, const ParamContext& context);

// How a unit is written after a number, as readParamInput takes it ("dB"; "Hz or kHz"); empty for a
// unit that is written without one (none, index, note number).
const char* unitWords(Unit unit);
// The unit a real value of it is shown in ("dB", "Hz", "ms", "oct", "%"); empty as above.
const char* unitSymbol(Unit unit);

}  // namespace core
