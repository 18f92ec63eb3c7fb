/*
 * Holds the sequencer's parameters and pattern memory and answers the host's calls about them.
 * paramValues is the flat list the host reads and writes; levelMemory and flamMemory keep the
 * steps of every pattern. setParameter writes a step into both, and choosing a pattern copies its
 * steps back into the flat list. getChunk and setChunk save and restore both stores. The editor is
 * told that something changed and fetches the values itself later, through getParameter.
 */
#include "spike/SpikeEffect.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "spike/SpikeEditor.h"

namespace {

bool isValidParam(int32 index) { return index >= 0 && index < kSpikeParamCount; }

void formatInt(int value, char* text) {
    // Room for the longest 32-bit int, "-2147483648", and its terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    copyHostString(text, buffer, kVstMaxParamStrLen);
}

// Chunk floats are little-endian whatever the machine.
void storeFloat(unsigned char* at, float value) {
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules. 1.0f
    // has the bits 0x3F800000 and is stored as 00 00 80 3F.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float loadFloat(const unsigned char* at) {
    std::uint32_t bits = 0;
    // The cast must come before the shift: a plain byte would be promoted to int, and 0x80 or more
    // shifted by 24 would run into the sign bit.
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The chunk holds the flat parameters, then the levels, then the flams, four bytes per float.
// kChunkSize in the header counts the same blocks and must change with them.
constexpr int kLevelBlockOffset = 4 * kSpikeParamCount;
constexpr int kFlamBlockOffset = kLevelBlockOffset + 4 * kStepCount * kPatternCount;
// The pattern varies fastest, as in levelMemory. With 16 patterns, step 2 of pattern 3 lies 4 *
// (16 * 2 + 3) = 140 bytes into its block.
constexpr int memoryOffset(int step, int pattern) { return 4 * (kPatternCount * step + pattern); }

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new (std::nothrow) SpikeEffect(audioMaster);
}

SpikeEffect::SpikeEffect(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, 1, kSpikeParamCount) {
    isSynth();
    setNumInputs(2);
    setNumOutputs(2);
    canMono();
    hasVu();
    programsAreChunks();
    canProcessReplacing();
    setVersion(getVendorVersion());

    blockPosition.store(-1000.0, std::memory_order_relaxed);
    lastRenderedPosition = -1.0;
    spikeCountdown = 0;
    flamDelay = 0;
    spikeLevel = 0.0f;
    currentStep.store(-1, std::memory_order_relaxed);
    setUniqueID(fourCharCode('P', 'r', 'K', 'l'));

    // This has to precede the setParameter calls, which read paramValues[kPattern] to choose the
    // pattern memory they write.
    for (auto& value : paramValues) value.store(0.0f, std::memory_order_relaxed);
    for (int s = 0; s < kStepCount; ++s)
        for (int p = 0; p < kPatternCount; ++p) {
            levelMemory[s][p].store(0.0f, std::memory_order_relaxed);
            flamMemory[s][p].store(0.0f, std::memory_order_relaxed);
        }

    for (int i = 0; i < kFirstFlamParam + kStepCount; ++i) setParameter(i, 0.0f);
    // Reads back as 1 + 15 = 16 steps in getParameterReal; the unit of 0.5 below gives entry 0.5 *
    // 8 = 4.
    setParameter(kLoopLen, 15.0f / 31.0f);
    setParameter(kStepOffset, 0.0f);
    setParameter(kPattern, 0.0f);
    setParameter(kUnit, 0.5f);
    setParameter(kSwingAmount, 0.0f);
    setParameter(kFlamAmount, 0.5f);
    setParameter(kHumanize, 0.0f);

    // A failed allocation leaves no editor, which setParameter and refreshEditor allow for.
    setEditor(new (std::nothrow) SpikeEditor(this));
}

SpikeEffect::~SpikeEffect() = default;

// ---------------------------------------------------------------------------------------------
// Parameters

int32 SpikeEffect::getParameterSteps(int32 index) {
    switch (index) {
        case kLoopLen:
        case kStepOffset: return kStepCount;
        case kPattern: return kPatternCount;
        case kUnit: return kUnitCount;
        default: return 0;
    }
}

float SpikeEffect::getParameterReal(int32 index) {
    const float v = getParameter(index);
    switch (index) {
        // A value of 0..1 spread over n choices needs a factor of n - 1. Loop length counts from
        // 1, so 0 still means one step.
        case kLoopLen: return static_cast<float>(1 + nearestWithin(v * 31.0f, 0, kStepCount - 1));
        case kPattern: return static_cast<float>(nearestWithin(v * 15.0f, 0, kPatternCount - 1));
        case kUnit: return static_cast<float>(nearestWithin(v * 8.0f, 0, kUnitCount - 1));
        case kStepOffset: return static_cast<float>(nearestWithin(v * 31.0f, 0, kStepCount - 1));
        default: return v;
    }
}

float SpikeEffect::getParameter(int32 index) {
    return isValidParam(index) ? paramValues[index].load(std::memory_order_relaxed) : 0.0f;
}

void SpikeEffect::setParameter(int32 index, float value) {
    // Stored first because currentPattern reads it: on a pattern change the copy below would
    // otherwise fetch the old pattern's steps again.
    if (isValidParam(index)) paramValues[index].store(value, std::memory_order_relaxed);
    if (index >= kFirstLevelParam && index < kFirstLevelParam + kStepCount)
        levelMemory[index - kFirstLevelParam][currentPattern()].store(value, std::memory_order_relaxed);
    else if (index >= kFirstFlamParam && index < kFirstFlamParam + kStepCount)
        flamMemory[index - kFirstFlamParam][currentPattern()].store(value, std::memory_order_relaxed);
    else if (index == kPattern) {
        const int pattern = currentPattern();
        for (int s = 0; s < kStepCount; ++s) {
            // The nested call puts the step in paramValues and writes the same value back to the
            // memory it came from, so the pattern itself stays as it was.
            setParameter(kFirstLevelParam + s, levelAt(s, pattern));
            setParameter(kFirstFlamParam + s, flamAt(s, pattern));
        }
        refreshEditor();
    }
    // Reached for an index out of range as well; the editor's own range check drops it.
    if (SpikeEditor* spikeEditor = static_cast<SpikeEditor*>(getEditor())) spikeEditor->setParameter(index, value);
}

void SpikeEffect::getParameterName(int32 index, char* text) {
    // Looked up by index - kLoopLen, so the names must stay in the order of the parameter numbers.
    static const char* const globalNames[] = {"Loop Len",    "Pattern",  "Unit",       "Swing Amount",
                                              "Flam Amount", "Humanize", "Step Offset"};
    char buffer[16];
    if (index >= kFirstLevelParam && index < kFirstLevelParam + kStepCount)
        std::snprintf(buffer, sizeof buffer, "Level %d", static_cast<int>(index - kFirstLevelParam));
    else if (index >= kFirstFlamParam && index < kFirstFlamParam + kStepCount)
        std::snprintf(buffer, sizeof buffer, "Flam %d", static_cast<int>(index - kFirstFlamParam));
    else if (index >= kLoopLen && index < kSpikeParamCount)
        std::snprintf(buffer, sizeof buffer, "%s", globalNames[index - kLoopLen]);
    else
        std::snprintf(buffer, sizeof buffer, "-");
    copyHostString(text, buffer, kVstExtMaxParamStrLen);
}

void SpikeEffect::getParameterLabel(int32 index, char* label) {
    const bool percent = index == kSwingAmount || index == kFlamAmount || index == kHumanize;
    copyHostString(label, percent ? "%" : " ", kVstMaxParamStrLen);
}

void SpikeEffect::getParameterDisplay(int32 index, char* text) {
    switch (index) {
        case kLoopLen:
        case kStepOffset: formatInt(truncForDisplay(getParameterReal(index)), text); return;
        case kPattern: {
            // A stored 0.2 gives 0.2 * 15 = 3, shown as D.
            const char letter[2] = {static_cast<char>('A' + static_cast<int>(getParameterReal(kPattern))), 0};
            copyHostString(text, letter, kVstMaxParamStrLen);
            return;
        }
        case kUnit:
            copyHostString(text, kSpikeUnits[static_cast<int>(getParameterReal(kUnit))].name, kVstMaxParamStrLen);
            return;
        case kSwingAmount:
        case kFlamAmount:
        case kHumanize: formatInt(truncForDisplay(getParameter(index) * 100.0f), text); return;
        default: copyHostString(text, "0", kVstMaxParamStrLen); return;
    }
}

// ---------------------------------------------------------------------------------------------
// Program chunk

int32 SpikeEffect::getChunk(void** data, bool) {
    // The host is given a pointer to the effect's own buffer, so the next getChunk or accepted
    // setChunk overwrites what it points to.
    for (int i = 0; i < kSpikeParamCount; ++i) storeFloat(chunkBuffer + 4 * i, getParameter(i));
    for (int s = 0; s < kStepCount; ++s)
        for (int p = 0; p < kPatternCount; ++p) {
            storeFloat(chunkBuffer + kLevelBlockOffset + memoryOffset(s, p), levelAt(s, p));
            storeFloat(chunkBuffer + kFlamBlockOffset + memoryOffset(s, p), flamAt(s, p));
        }
    *data = chunkBuffer;
    return kChunkSize;
}

// A null pointer or a wrong size is refused with 0 before anything changes. Values go straight
// into the stores, because setParameter would also write loaded steps into whichever pattern was
// current at that moment.
int32 SpikeEffect::setChunk(void* data, int32 byteSize, bool) {
    if (byteSize != kChunkSize || !data) return 0;
    // A host may hand back the very buffer getChunk gave it.
    std::memmove(chunkBuffer, data, kChunkSize);
    for (int i = 0; i < kSpikeParamCount; ++i)
        paramValues[i].store(loadFloat(chunkBuffer + 4 * i), std::memory_order_relaxed);
    for (int s = 0; s < kStepCount; ++s)
        for (int p = 0; p < kPatternCount; ++p) {
            levelMemory[s][p].store(loadFloat(chunkBuffer + kLevelBlockOffset + memoryOffset(s, p)),
                                    std::memory_order_relaxed);
            flamMemory[s][p].store(loadFloat(chunkBuffer + kFlamBlockOffset + memoryOffset(s, p)),
                                   std::memory_order_relaxed);
        }
    // A chunk we wrote has the current pattern's steps in both places. One written elsewhere may not:
    // the pattern memory is what plays, so the visible steps follow it.
    const int pattern = currentPattern();
    for (int s = 0; s < kStepCount; ++s) {
        paramValues[kFirstLevelParam + s].store(levelAt(s, pattern), std::memory_order_relaxed);
        paramValues[kFirstFlamParam + s].store(flamAt(s, pattern), std::memory_order_relaxed);
    }
    resume();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Host queries

void SpikeEffect::suspend() {}

// Runs at the end of setChunk too. Only the atomic position is reset here; the plain sequencer
// fields belong to the audio thread.
void SpikeEffect::resume() {
    wantEvents(1);
    blockPosition.store(-1000.0, std::memory_order_relaxed);
    refreshEditor();
}

void SpikeEffect::refreshEditor() {
    if (SpikeEditor* spikeEditor = static_cast<SpikeEditor*>(getEditor())) spikeEditor->refreshControls();
}

bool SpikeEffect::getEffectName(char* name) {
    copyHostString(name, "Prickel", kVstMaxEffectNameLen);
    return true;
}

bool SpikeEffect::getVendorString(char* text) {
    copyHostString(text, "Morvane", kVstMaxVendorStrLen);
    return true;
}

bool SpikeEffect::getProductString(char* text) { return getEffectName(text); }

// The constructor passes this number to setVersion, so both reports agree.
int32 SpikeEffect::getVendorVersion() { return 0x10101; }

int32 SpikeEffect::canDo(char* text) {
    // The match is exact, including case; any other question gets 0.
    if (std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "receiveVstTimeInfo") == 0) return 1;
    return 0;
}
