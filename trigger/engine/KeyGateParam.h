// The key gate's margin as a parameter of Drumlet2: how far a stroke must stand over what the key
// predicts to count as the drum's own. 0..1 onto 0..18 dB as 18 v², so that the lower half, where
// margins are set, takes most of the travel; 0 is off (no key gate), its default. The top stays
// under KeyGate::kCeilingDb, so that a stroke where the key is silent always counts.
#pragma once

#include "core/ParamTable.h"

inline constexpr float kKeyMarginTopDb = 18.0f;

// The margin in dB of a 0..1 value, 0 when off; and the value of a margin (clamped into 0..1).
float keyMarginDb(float value);
float keyMarginValue(float db);

// Its row for the parameter table, after the others: symbol "key_margin", name "Key Margin".
const core::ParamInfo& keyMarginRow();
