/*
 * Keeps the parameter values and a memory of step levels and flams for each pattern, and turns
 * both into a chunk and back. The step parameters are a view of the current pattern: writing one
 * also writes that pattern's memory, and changing kPattern refills the view from the memory.
 * Changes made through setParameter go to the editor link one by one, while loadState stores
 * directly and asks for one refresh at the end. The shared values are relaxed atomics, so each is
 * read whole but there is no order between them.
 */
#include "spike/SpikeEffect.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/Text.h"

namespace {

bool isValidParam(int32 index) { return index >= 0 && index < kSpikeParamCount; }

// Chunk floats are little-endian whatever the machine.
void storeFloat(unsigned char* at, float value) {
    // The bits are copied, since reading a float through an integer pointer is undefined. 1.0f is
    // 0x3F800000 and is stored as 00 00 80 3F.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float loadFloat(const unsigned char* at) {
    std::uint32_t bits = 0;
    // The cast comes before the shift: a byte promotes to a signed int, and one of 0x80 or more
    // shifted by 24 would reach its sign bit.
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Chunk layout in bytes: the parameters, then all levels, then all flams. Within a block the
// patterns of one step lie together, so step 0, pattern 3 is at 12. Chunks already saved depend on
// this order.
constexpr int kLevelBlockOffset = 4 * kSpikeParamCount;
constexpr int kFlamBlockOffset = kLevelBlockOffset + 4 * kStepCount * kPatternCount;
constexpr int memoryOffset(int step, int pattern) { return 4 * (kPatternCount * step + pattern); }

}  // namespace

const core::PluginFacts& SpikeEffect::pluginFacts() {
    static const core::PluginFacts facts{
        "Prickel", "Morvane", 0x10101, kSpikeUniqueId,
        "urn:morvane:lv2:Prickel", true, 2, 2, 0, true, false, true};
    return facts;
}

SpikeEffect::SpikeEffect() {
    blockPosition.store(-1000.0, std::memory_order_relaxed);
    lastRenderedPosition = -1.0;
    spikeCountdown = 0;
    flamDelay = 0;
    spikeLevel = 0.0f;
    currentStep.store(-1, std::memory_order_relaxed);

    // Zeroed before the first setParameter below, which reads kPattern to find the memory to
    // write.
    for (auto& value : paramValues) value.store(0.0f, std::memory_order_relaxed);
    for (int s = 0; s < kStepCount; ++s)
        for (int p = 0; p < kPatternCount; ++p) {
            levelMemory[s][p].store(0.0f, std::memory_order_relaxed);
            flamMemory[s][p].store(0.0f, std::memory_order_relaxed);
        }

    for (int i = 0; i < kFirstFlamParam + kStepCount; ++i) setParameter(i, 0.0f);
    // 15/31 scales back to 15, and the added one makes a loop of 16 steps.
    setParameter(kLoopLen, 15.0f / 31.0f);
    setParameter(kStepOffset, 0.0f);
    setParameter(kPattern, 0.0f);
    setParameter(kUnit, 0.5f);
    setParameter(kSwingAmount, 0.0f);
    setParameter(kFlamAmount, 0.5f);
    setParameter(kHumanize, 0.0f);

}

SpikeEffect::~SpikeEffect() = default;

// Ownership passes to the effect. The link stays null when makePrickel could not build an editor,
// so its users test it.
void SpikeEffect::setEditorLink(std::unique_ptr<EditorLink> link) { editorLink = std::move(link); }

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

// Stepped parameters are scaled, rounded and bounded, so currentPattern can index the memory with
// the result. Loop length counts from one: 0 gives 1 and 1 gives 32. The percent settings come
// back as 0..1 here, while the table's percentReal gives 0..100.
float SpikeEffect::getParameterReal(int32 index) {
    const float v = getParameter(index);
    switch (index) {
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
    if (isValidParam(index)) paramValues[index].store(value, std::memory_order_relaxed);
    if (index >= kFirstLevelParam && index < kFirstLevelParam + kStepCount)
        levelMemory[index - kFirstLevelParam][currentPattern()].store(value, std::memory_order_relaxed);
    else if (index >= kFirstFlamParam && index < kFirstFlamParam + kStepCount)
        flamMemory[index - kFirstFlamParam][currentPattern()].store(value, std::memory_order_relaxed);
    else if (index == kPattern) {
        // The new value was stored at the top of the method, so this is already the pattern being
        // switched to.
        const int pattern = currentPattern();
        for (int s = 0; s < kStepCount; ++s) {
            // The nested call writes the value back to the memory cell it came from and tells the
            // editor. It cannot recurse further, as a step index never takes the kPattern branch.
            setParameter(kFirstLevelParam + s, levelAt(s, pattern));
            setParameter(kFirstFlamParam + s, flamAt(s, pattern));
        }
        refreshEditor();
    }
    if (editorLink) editorLink->parameterChanged(index, value);
}

// Outside the table too, as always.
void SpikeEffect::parameterLabel(int32 index, char* label) {
    if (parameterTable().has(index))
        PluginCore::parameterLabel(index, label);
    else
        core::copyText(label, " ", core::kDisplayRoom);
}

// The constructor sets the same defaults by hand, so a change in the table has to be made there
// too.
float SpikeEffect::getParameterDefault(int32 index) {
    return isValidParam(index) ? spikeParamTable()[index].defaultValue : 0.0f;
}

core::ParamContext SpikeEffect::parameterContext() const {
    core::ParamContext context;
    // None of this effect's own conversions reads the rate.
    context.sampleRate = sampleRate;
    return context;
}

// ---------------------------------------------------------------------------------------------
// Program chunk

int32 SpikeEffect::saveState(void** data, bool) {
    // The caller gets a pointer into the effect's own buffer, which the next save or load
    // overwrites. The flag is ignored, since a bank and a program share one layout.
    for (int i = 0; i < kSpikeParamCount; ++i) storeFloat(chunkBuffer + 4 * i, getParameter(i));
    for (int s = 0; s < kStepCount; ++s)
        for (int p = 0; p < kPatternCount; ++p) {
            storeFloat(chunkBuffer + kLevelBlockOffset + memoryOffset(s, p), levelAt(s, p));
            storeFloat(chunkBuffer + kFlamBlockOffset + memoryOffset(s, p), flamAt(s, p));
        }
    *data = chunkBuffer;
    return kChunkSize;
}

int32 SpikeEffect::loadState(const void* data, int32 byteSize, bool) {
    // Only a chunk of the exact size is taken; otherwise 0 is returned and nothing has changed.
    if (byteSize != kChunkSize || !data) return 0;
    // A host may hand back the very buffer getChunk gave it.
    std::memmove(chunkBuffer, data, kChunkSize);
    // Stored directly, because setParameter would write the steps into whichever pattern was
    // current before the load, and kPattern would then refill them from the old memory.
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
    // Must follow both loops above: the pattern number comes from the first and its steps from the
    // second.
    for (int s = 0; s < kStepCount; ++s) {
        paramValues[kFirstLevelParam + s].store(levelAt(s, pattern), std::memory_order_relaxed);
        paramValues[kFirstFlamParam + s].store(flamAt(s, pattern), std::memory_order_relaxed);
    }
    // Resets the block position and sends the editor the single refresh that replaces a notice per
    // parameter.
    activate();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Host queries

void SpikeEffect::activate() {
    blockPosition.store(-1000.0, std::memory_order_relaxed);
    refreshEditor();
}

void SpikeEffect::refreshEditor() {
    if (editorLink) editorLink->refreshControls();
}
