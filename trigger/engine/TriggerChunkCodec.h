// Drumlet2's program chunk (docs/preset-chunk.md) read into its parts and written from them. The
// engine's saveState and loadState, the LV2 state's sample paths and plughost all go through here, so
// the layout is known in this one place. Reading checks every length before it uses it and copies no
// bytes: the parts point into the chunk given. Neither way allocates, so the engine can use both on
// any thread but the audio thread without taking a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trigger/samples/SampleSettings.h"

constexpr std::size_t kChunkRecordBytes = 260;
// The record without its magic, with two modes on older scales; no part follows it.
constexpr std::size_t kOlderRecordBytes = 252;
constexpr std::uint32_t kMostPathBytes = 255;
// A later version may save more values than this one knows; it reads those it knows.
constexpr std::uint32_t kMostPartValues = 64;
// The learned fingerprint of the drum ("Match"): a blob of its own layout, at most this long.
constexpr std::uint32_t kMostMatchBytes = 4096;

struct ChunkPath {
    const char* text = nullptr;
    std::uint32_t length = 0;  // 1 to kMostPathBytes, no zero byte inside
};

// Which part a fault lies in, or which part the trailing bytes follow.
enum class ChunkPart : std::uint8_t { record, samplePart, parameterPart, matchPart };

struct TriggerChunk {
    const std::uint8_t* record = nullptr;  // kChunkRecordBytes, or kOlderRecordBytes for the older record
    std::size_t recordBytes = 0;
    bool hasSamplePart = false;
    int pathCount = 0;
    ChunkPath paths[kSlotCount];
    bool hasParameterPart = false;
    std::uint32_t valueCount = 0;  // 0 to kMostPartValues
    std::uint32_t valueBits[kMostPartValues] = {};  // each value's float32 bits, kept as stored
    // The fingerprint part, after the parameter part: the model's bytes, or none.
    const std::uint8_t* match = nullptr;
    std::uint32_t matchBytes = 0;
    // What follows the parts this version knows: a part a later version added, or bytes that are no
    // part. Drumlet2 refuses a chunk that has any; the LV2 state and plughost keep or name them.
    const std::uint8_t* tail = nullptr;
    std::size_t tailBytes = 0;

    // The part the trailing bytes follow.
    ChunkPart lastPart() const {
        return matchBytes > 0        ? ChunkPart::matchPart
               : hasParameterPart ? ChunkPart::parameterPart
               : hasSamplePart    ? ChunkPart::samplePart
                                  : ChunkPart::record;
    }
};

enum class ChunkFault : std::uint8_t {
    none,
    shortRecord,       // fewer bytes than a record (number: the size)
    partCut,           // the part named ends before its header or its data does
    partVersion,       // the part named gives another version (number)
    tooManySamples,    // number: the count the sample part gives
    tooManyValues,     // number: the count the parameter part gives
    matchSize,         // number: the size the fingerprint part gives (0 or above kMostMatchBytes)
    pathLength,        // path: which, number: the length it gives (0 or above kMostPathBytes)
    pathCut,           // path: which
    pathZero,          // path: which holds a zero byte
};

struct ChunkReading {
    ChunkFault fault = ChunkFault::none;
    ChunkPart part = ChunkPart::record;
    int path = 0;                // 0-based
    std::uint64_t number = 0;
};

// Reads the parts of size bytes, in order: the record, then a sample part where "DRSP" follows it,
// then a parameter part where "DRPX" follows that, then a fingerprint part where "DRMT" follows that;
// anything else after them is the tail. The first
// fault found ends the reading; parts read before it are filled in.
ChunkReading readTriggerChunk(const std::uint8_t* bytes, std::size_t size, TriggerChunk& chunk);

// What Drumlet2 loads: a chunk read without a fault and with nothing after the parts it knows.
inline bool loadableTriggerChunk(const ChunkReading& reading, const TriggerChunk& chunk) {
    return reading.fault == ChunkFault::none && chunk.tailBytes == 0;
}

// Writes the record, then the sample part and the parameter part where the chunk has them, then the
// tail, so that a chunk read without a fault is written back to the same bytes. Returns the size, and
// writes only when room holds it (out may be null to measure). 0 when the parts cannot make a chunk
// that reads back as they are: an older record with parts after it, a parameter part without a
// sample part, more than nine paths or 64 values, or a path that is empty, longer than 255 bytes or
// holds a zero byte.
std::size_t writeTriggerChunk(const TriggerChunk& chunk, std::uint8_t* out, std::size_t room);

// The same, into a vector of its own (off the engine, which writes into its own buffer); empty when
// the parts make no chunk.
inline std::vector<std::uint8_t> triggerChunkBytes(const TriggerChunk& chunk) {
    std::vector<std::uint8_t> bytes(writeTriggerChunk(chunk, nullptr, 0));
    if (!bytes.empty()) writeTriggerChunk(chunk, bytes.data(), bytes.size());
    return bytes;
}
