// The values --set gives, in the units people read: a number from 0 to 1 for any plug-in, and for the
// plug-ins plughost knows the parameter table of (ours, found by the ids of their VST 2.x and VST 3
// builds) also a real value in the parameter's unit ("-16 dB", "150 Hz", "40 ms"), a note name or a
// named position ("off", "loop"), turned into 0..1 by the table's own conversion.
#pragma once

#include <string>

#include "core/ParamTable.h"
#include "tools/plughost/Plugin.h"

namespace plughost {

// The table of the plug-in when plughost knows it (its VST 2.x unique id or VST 3 class id, and its
// parameter count, are those of a table linked in), else null.
const core::ParamTable* knownParamTable(Plugin& plugin);

// The 0..1 value text gives parameter index of the plug-in at its present sample rate; false with
// what the parameter takes in error.
bool readParamValue(Plugin& plugin, int index, const std::string& text, float& value, std::string& error);

}  // namespace plughost
