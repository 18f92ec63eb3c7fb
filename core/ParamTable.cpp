/*
 * Looks up rows by text and derives real bounds from each row's own toReal.
 */
#include "core/ParamTable.h"

#include <algorithm>
#include <cstring>

namespace core {

int32 ParamTable::find(const char* symbolOrName) const {
    if (!symbolOrName) return -1;
    // Case matters, and the first row matching by either text wins.
    for (int32 i = 0; i < count; ++i)
        if (std::strcmp(rows[i].symbol, symbolOrName) == 0 || std::strcmp(rows[i].name, symbolOrName) == 0) return i;
    return -1;
}

float ParamTable::realMinimum(int32 index, const ParamContext& context) const {
    const ParamInfo& p = rows[index];
    // Taking the smaller end also serves conversions that fall as the value rises.
    return std::min(p.toReal(0.0f, context), p.toReal(1.0f, context));
}

float ParamTable::realMaximum(int32 index, const ParamContext& context) const {
    const ParamInfo& p = rows[index];
    return std::max(p.toReal(0.0f, context), p.toReal(1.0f, context));
}

}  // namespace core
