// The program chunk: the program record, then the paths of the loaded samples, from which setChunk
// loads them again, then the values of the parameters that the record has no room for. The layout is described in docs/preset-chunk.md. A chunk comes from a project
// file that anyone may have written, so it is checked whole before anything changes.
#include <algorithm>
#include <cstring>

#include "trigger/engine/TriggerEffect.h"

namespace {

constexpr int32 kRecordSize = sizeof(ProgramRecord);
constexpr int32 kOlderRecordSize = 252;
constexpr std::uint32_t kSamplePartVersion = 1;
constexpr std::uint32_t kMaxPathLength = 255;
constexpr std::uint32_t kParameterPartVersion = 1;
// A later version may save more values than this one knows; it reads those it knows.
constexpr std::uint32_t kMaxPartValues = 64;
// The values of the version that brought the part in, "Lookahead" and "Retrigger": every part written
// holds at least these, so that a chunk of that version saves again to the same bytes.
constexpr int kFirstPartValues = 2;
static_assert(kExtendedParamCount >= kFirstPartValues);

void put32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// "DRSP", version 1, a count of 0 to 9, then each path as a length of 1 to 255 and its bytes; not a
// byte missing, and no zero byte inside a path. end: where the part ends.
bool parseSamplePart(const unsigned char* p, std::int64_t size, char (&paths)[kSlotCount][SampleSet::kPathBytes],
                     std::int64_t& end) {
    if (size < 12 || std::memcmp(p, "DRSP", 4) != 0 || get32(p + 4) != kSamplePartVersion) return false;
    const std::uint32_t count = get32(p + 8);
    if (count > static_cast<std::uint32_t>(kSlotCount)) return false;
    std::int64_t at = 12;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (size - at < 4) return false;
        const std::uint32_t length = get32(p + at);
        at += 4;
        if (length == 0 || length > kMaxPathLength || size - at < std::int64_t(length)) return false;
        if (std::memchr(p + at, 0, length)) return false;
        std::memcpy(paths[k], p + at, length);
        paths[k][length] = 0;
        at += length;
    }
    end = at;
    return true;
}

// "DRPX", version 1, a count of 0 to 64, then as many float32 values, for parameters 22 onwards;
// not a byte missing or left over. Parameters beyond the count are off.
bool parseParameterPart(const unsigned char* p, std::int64_t size, float (&values)[kExtendedParamCount],
                        std::uint32_t& count) {
    if (size < 12 || std::memcmp(p, "DRPX", 4) != 0 || get32(p + 4) != kParameterPartVersion) return false;
    count = get32(p + 8);
    if (count > kMaxPartValues || size != 12 + 4 * std::int64_t(count)) return false;
    for (int i = 0; i < kExtendedParamCount; ++i) {
        values[i] = 0.0f;
        if (std::uint32_t(i) < count) {
            const std::uint32_t bits = get32(p + 12 + 4 * i);
            std::memcpy(&values[i], &bits, 4);
        }
    }
    return true;
}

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
    std::memcpy(chunkBuffer, &program, kRecordSize);
    unsigned char* p = chunkBuffer + kRecordSize;
    std::memcpy(p, "DRSP", 4);
    put32(p + 4, kSamplePartVersion);
    unsigned char* countField = p + 8;
    p += 12;
    std::uint32_t count = 0;
    const int32 loaded = sampleSet.count();
    for (int32 k = 0; k < loaded; ++k) {
        const char* path = sampleSet.path(k);
        const std::size_t length = std::strlen(path);
        if (length == 0 || length > kMaxPathLength) break;  // every slot of the set holds a path
        put32(p, static_cast<std::uint32_t>(length));
        std::memcpy(p + 4, path, length);
        p += 4 + length;
        ++count;
    }
    put32(countField, count);

    // Written when a value is not off, or when the chunk loaded held the part: a chunk saved at the
    // defaults is one that earlier versions read, and a chunk loaded and saved gives the same bytes.
    // The part holds the first version's values, then the later ones up to the last that is not off
    // or that the part loaded held.
    float extended[kExtendedParamCount];
    int written = 0;
    for (int i = 0; i < kExtendedParamCount; ++i) {
        extended[i] = loadShared(extendedValues[source][i]);
        std::uint32_t bits;
        std::memcpy(&bits, &extended[i], 4);
        if (bits != 0) written = i + 1;
    }
    if (written > 0 || chunkHadParameterPart) {
        written = std::min(std::max({written, kFirstPartValues, chunkHadParameterPart ? chunkPartCount : 0}),
                           kExtendedParamCount);
        std::memcpy(p, "DRPX", 4);
        put32(p + 4, kParameterPartVersion);
        put32(p + 8, static_cast<std::uint32_t>(written));
        p += 12;
        for (int i = 0; i < written; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &extended[i], 4);
            put32(p, bits);
            p += 4;
        }
    }
    if (data) *data = chunkBuffer;
    return static_cast<int32>(p - chunkBuffer);
}

int32 TriggerEffect::loadState(const void* data, int32 byteSize, bool isPreset) {
    if (!data || byteSize <= 0) return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    char paths[kSlotCount][SampleSet::kPathBytes] = {};
    float extended[kExtendedParamCount] = {};  // off unless the chunk has the parameter part
    bool hasParameterPart = false;
    std::uint32_t partCount = 0;
    const bool older = byteSize == kOlderRecordSize;
    if (!older && byteSize != kRecordSize) {
        std::int64_t end = 0;
        if (byteSize < kRecordSize || !parseSamplePart(bytes + kRecordSize, byteSize - kRecordSize, paths, end))
            return 0;
        const std::int64_t afterSamples = kRecordSize + end;
        if (afterSamples != byteSize) {
            if (!parseParameterPart(bytes + afterSamples, byteSize - afterSamples, extended, partCount)) return 0;
            hasParameterPart = true;
        }
    }

    const int32 target = isPreset ? curProgram : 0;
    ProgramRecord record = copyOf(programs[target]);
    if (older) {
        // The older record lacks the magic, which keeps its value; two modes were on other scales.
        std::memcpy(&record, bytes, kOlderRecordSize);
        record.values[kMultiMode] /= 2.5f;
        record.values[kPlayMode] *= 0.5f;
    } else {
        std::memcpy(&record, bytes, kRecordSize);
    }
    // The voices read a copy of the splits, taken by the audio thread at the start of a block.
    storeRecord(programs[target], record);
    for (int i = 0; i < kExtendedParamCount; ++i) storeShared(extendedValues[target][i], extended[i]);
    chunkHadParameterPart = hasParameterPart;
    chunkPartCount = static_cast<int>(std::min<std::uint32_t>(partCount, kExtendedParamCount));
    sampleSet.setPaths(paths);
    setProgram(curProgram);
    return 1;
}
