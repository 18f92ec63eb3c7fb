// Prickel's parameter table, which the effect, its adapters and plughost read.
#pragma once

#include "core/ParamTable.h"

const core::ParamTable& spikeParamTable();
// The unique id hosts know Prickel by, under which plughost finds this table.
constexpr int32 kSpikeUniqueId = ('P' << 24) | ('r' << 16) | ('K' << 8) | 'l';
