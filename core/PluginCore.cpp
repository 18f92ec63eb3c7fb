/*
 * Default display and label texts, made by the table's row from the parameter's present value and
 * context.
 */
#include "core/PluginCore.h"

#include "core/Text.h"

namespace core {

void PluginCore::parameterDisplay(int32 index, char* text) {
    const ParamTable& table = parameterTable();
    // An unknown index still leaves a terminated text in the caller's buffer.
    if (!table.has(index)) {
        copyText(text, "0", kDisplayRoom);
        return;
    }
    table[index].display(getParameter(index), parameterContext(), text);
}

void PluginCore::parameterLabel(int32 index, char* text) {
    const ParamTable& table = parameterTable();
    if (!table.has(index)) {
        text[0] = 0;
        return;
    }
    table[index].label(getParameter(index), parameterContext(), text);
}

}  // namespace core
