// Drumlet2's parameters as one table: symbol, name, unit, default, the real value of each 0..1
// value, the display and label texts and the named positions. The effect, its adapters, the editor
// and plughost all read it here.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/ParamTable.h"
#include "trigger/engine/ParamIndex.h"

const core::ParamTable& triggerParamTable();
// The unique id hosts know Drumlet2 by, under which plughost finds this table.
constexpr int32 kTriggerUniqueId = ('D' << 24) | ('r' << 16) | ('L' << 8) | 't';

// "Hit Note" as a note number, -1 for off: the value rounded to the nearest 128th, 0 off and k/128
// note k - 1, so that note n is exactly (n + 1) / 128 and 1 is note 127.
inline int32 hitNoteOf(float value) {
    if (!(value > 0.0f)) return -1;
    return static_cast<int32>(std::lround(std::min(value, 1.0f) * 128.0f)) - 1;
}
// A hit's note-on velocity: the hit's velocity 0..1 onto 1..127, rounded.
inline int32 hitNoteVelocity(float velocity) {
    if (!(velocity > 0.0f)) return 1;
    return 1 + static_cast<int32>(std::lround(std::min(velocity, 1.0f) * 126.0f));
}
