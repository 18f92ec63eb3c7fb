// The values --set gives, in the units people read: a number from 0 to 1 for any plug-in, and for the
// plug-ins plughost knows the parameter table of (ours, found by the ids of their VST 2.x and VST 3
// builds) also a real value in the parameter's unit ("-16 dB", "150 Hz", "40 ms"), a note name or a
// named position ("off", "loop"), turned into 0..1 by the table's own conversion.
#pragma once

#include <string>

#include "core/ParamTable.h"
#include "tools/plughost/Plugin.h"

namespace plughost {

// The table of the plug-in when plughost knows it, else null: a VST 2.x plug-in whose unique id and
// parameter count are those of a table linked in, a CLAP plug-in whose id is that table's plug-in's
// and whose parameters are its rows (names, and ranges whose 0..1 are the rows' values), or a VST 3
// one whose class id is that plug-in's.
const core::ParamTable* knownParamTable(Plugin& plugin);

// The 0..1 value text gives parameter index of the plug-in at its present sample rate; false with
// what the parameter takes in error.
bool readParamValue(Plugin& plugin, int index, const std::string& text, float& value, std::string& error);

// A 0..1 value as --set takes it, in the fewest digits that read back to this very value ("0.3",
// "0.08518358"), so that a line printed for pasting sets exactly what was measured.
std::string plainValueText(float value);
// A real value of parameter index in its unit as --set takes it, in the same way ("-11 dB", "150 Hz",
// "34 ms"): --set gives the same 0..1 value for it as the table gives for the value itself.
std::string realValueText(const core::ParamTable& table, int index, float real);

}  // namespace plughost
