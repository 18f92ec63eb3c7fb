// The program chunk: the program record, then the paths of the loaded samples, from which setChunk
// loads them again, then the values of the parameters that the record has no room for (the layout is
// TriggerChunkCodec's). A chunk comes from a project file that anyone may have written, so it is
// read whole before anything changes.
#include <algorithm>
#include <cstring>

#include "trigger/engine/TriggerChunkCodec.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

constexpr int32 kRecordSize = sizeof(ProgramRecord);
static_assert(kRecordSize == kChunkRecordBytes);
static_assert(kExtendedParamCount <= static_cast<int>(kMostPartValues));
// The values of the version that brought the part in, "Lookahead" and "Retrigger": every part written
// holds at least these, so that a chunk of that version saves again to the same bytes.
constexpr int kFirstPartValues = 2;
static_assert(kExtendedParamCount >= kFirstPartValues);

// The record's floats one by one as whole fields (a parameter change may be writing one meanwhile),
// its texts as bytes.
ProgramRecord copyOf(const ProgramRecord& program) {
    ProgramRecord copy;
    for (int i = 0; i < kRecordParamCount; ++i) copy.values[i] = loadShared(program.values[i]);
    for (int k = 0; k < kSlotCount; ++k) {
        copy.sampleSettings[k].level = loadShared(program.sampleSettings[k].level);
        copy.sampleSettings[k].pitch = loadShared(program.sampleSettings[k].pitch);
        copy.sampleSettings[k].panorama = loadShared(program.sampleSettings[k].panorama);
    }
    for (int i = 0; i < kSplitCount; ++i) copy.velocitySplits[i] = loadShared(program.velocitySplits[i]);
    std::memcpy(copy.name, program.name, sizeof copy.name);
    std::memcpy(copy.magic, program.magic, sizeof copy.magic);
    return copy;
}

void storeRecord(ProgramRecord& program, const ProgramRecord& record) {
    for (int i = 0; i < kRecordParamCount; ++i) storeShared(program.values[i], record.values[i]);
    for (int k = 0; k < kSlotCount; ++k) {
        storeShared(program.sampleSettings[k].level, record.sampleSettings[k].level);
        storeShared(program.sampleSettings[k].pitch, record.sampleSettings[k].pitch);
        storeShared(program.sampleSettings[k].panorama, record.sampleSettings[k].panorama);
    }
    for (int i = 0; i < kSplitCount; ++i) storeShared(program.velocitySplits[i], record.velocitySplits[i]);
    std::memcpy(program.name, record.name, sizeof program.name);
    std::memcpy(program.magic, record.magic, sizeof program.magic);
}

}  // namespace

int32 TriggerEffect::saveState(void** data, bool isPreset) {
    const int32 source = isPreset ? curProgram : 0;
    const ProgramRecord program = copyOf(programs[source]);
    TriggerChunk chunk;
    chunk.record = reinterpret_cast<const std::uint8_t*>(&program);
    chunk.recordBytes = kRecordSize;
    chunk.hasSamplePart = true;
    const int32 loaded = std::min<int32>(sampleSet.count(), kSlotCount);
    for (int32 k = 0; k < loaded; ++k) {
        const char* path = sampleSet.path(k);
        const std::size_t length = std::strlen(path);
        if (length == 0 || length > kMostPathBytes) break;  // every slot of the set holds a path
        chunk.paths[chunk.pathCount++] = {path, static_cast<std::uint32_t>(length)};
    }

    // Written when a value is not off, or when the chunk loaded held the part: a chunk saved at the
    // defaults is one that earlier versions read, and a chunk loaded and saved gives the same bytes.
    // The part holds the first version's values, then the later ones up to the last that is not off
    // or that the part loaded held.
    int written = 0;
    for (int i = 0; i < kExtendedParamCount; ++i) {
        const float value = loadShared(extendedValues[source][i]);
        std::memcpy(&chunk.valueBits[i], &value, 4);
        if (chunk.valueBits[i] != 0) written = i + 1;
    }
    // The fingerprint, once learned, follows the parameter part, which it then brings along.
    const StrokeModel model = strokeModel();
    if (model.learned()) {
        model.write(modelBlob);
        chunk.match = modelBlob;
        chunk.matchBytes = sizeof modelBlob;
    }
    if (written > 0 || chunkHadParameterPart || chunk.matchBytes > 0) {
        chunk.hasParameterPart = true;
        chunk.valueCount = static_cast<std::uint32_t>(std::min(
            std::max({written, kFirstPartValues, chunkHadParameterPart ? chunkPartCount : 0}), kExtendedParamCount));
    }
    const std::size_t size = writeTriggerChunk(chunk, chunkBuffer, sizeof chunkBuffer);
    if (size == 0 || size > sizeof chunkBuffer) return 0;
    if (data) *data = chunkBuffer;
    return static_cast<int32>(size);
}

int32 TriggerEffect::loadState(const void* data, int32 byteSize, bool isPreset) {
    if (!data || byteSize <= 0) return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    TriggerChunk chunk;
    if (!loadableTriggerChunk(readTriggerChunk(bytes, static_cast<std::size_t>(byteSize), chunk), chunk)) return 0;
    char paths[kSlotCount][SampleSet::kPathBytes] = {};
    for (int k = 0; k < chunk.pathCount; ++k) std::memcpy(paths[k], chunk.paths[k].text, chunk.paths[k].length);
    // A parameter the part leaves out is off, and so are all of them without the part.
    float extended[kExtendedParamCount] = {};
    for (int i = 0; i < kExtendedParamCount && std::uint32_t(i) < chunk.valueCount; ++i)
        std::memcpy(&extended[i], &chunk.valueBits[i], 4);

    const int32 target = isPreset ? curProgram : 0;
    ProgramRecord record = copyOf(programs[target]);
    if (chunk.recordBytes == kOlderRecordBytes) {
        // The older record lacks the magic, which keeps its value; two modes were on other scales.
        std::memcpy(&record, chunk.record, kOlderRecordBytes);
        record.values[kMultiMode] /= 2.5f;
        record.values[kPlayMode] *= 0.5f;
    } else {
        std::memcpy(&record, chunk.record, kRecordSize);
    }
    // The voices read a copy of the splits, taken by the audio thread at the start of a block.
    storeRecord(programs[target], record);
    for (int i = 0; i < kExtendedParamCount; ++i) storeShared(extendedValues[target][i], extended[i]);
    chunkHadParameterPart = chunk.hasParameterPart;
    chunkPartCount = static_cast<int>(std::min<std::uint32_t>(chunk.valueCount, kExtendedParamCount));
    // A fingerprint this version cannot read is left out, as one that was never learned.
    StrokeModel model;
    if (chunk.matchBytes > 0 && !model.read(chunk.match, chunk.matchBytes)) model.clear();
    setStrokeModel(model);
    sampleSet.setPaths(paths);
    setProgram(curProgram);
    return 1;
}
