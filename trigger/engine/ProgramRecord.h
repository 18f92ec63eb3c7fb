// One program of Drumlet2. Its bytes are the record part of the program chunk, so the layout is fixed.
#pragma once

#include <cstddef>

#include "trigger/samples/SampleSettings.h"

constexpr int kTriggerParamCount = 22;

struct ProgramRecord {
    float values[kTriggerParamCount];
    SampleSettings sampleSettings[kSlotCount];
    float velocitySplits[kSplitCount];
    char name[24];
    char magic[8];
};

static_assert(sizeof(ProgramRecord) == 260);
static_assert(offsetof(ProgramRecord, sampleSettings) == 88);
static_assert(offsetof(ProgramRecord, velocitySplits) == 196);
static_assert(offsetof(ProgramRecord, name) == 228);
static_assert(offsetof(ProgramRecord, magic) == 252);
