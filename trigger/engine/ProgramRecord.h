// One program of Drumlet2. Its bytes are the record part of the program chunk, so the layout is fixed.
#pragma once

#include <cstddef>

#include "trigger/engine/ParamIndex.h"
#include "trigger/samples/SampleSettings.h"

// The record holds the values of parameters 0 to 21; those after them go into the chunk's parameter
// part, so that the record keeps the layout that older project files have.
constexpr int kRecordParamCount = 22;
constexpr int kExtendedParamCount = kTriggerParamCount - kRecordParamCount;

struct ProgramRecord {
    float values[kRecordParamCount];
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
