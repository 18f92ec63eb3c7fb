/*
 * Turns the bytes of a program chunk into a TriggerChunk and back: a record, then tagged parts for
 * samples, parameters and match, then any remaining bytes as a tail. Each part is looked for only
 * behind the one before it, and the writer refuses a chunk that breaks this chain. Reading copies
 * the parameter words alone; record, paths, match and tail point into the caller's buffer, which
 * must outlive the TriggerChunk. Writing runs one routine twice, first to count and then to copy,
 * so the size reported is the size written.
 */
#include "trigger/engine/TriggerChunkCodec.h"

#include <cstring>

namespace {

constexpr std::uint32_t kSamplePartVersion = 1;
constexpr std::uint32_t kParameterPartVersion = 1;
constexpr std::uint32_t kMatchPartVersion = 1;
constexpr std::size_t kPartHeaderBytes = 12;  // tag, version, count

// Built byte by byte, so the result depends on neither the host's byte order nor alignment: the
// bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The length is tested first, so that at the end of the chunk nothing beyond it is compared.
bool tagAt(const std::uint8_t* p, std::size_t left, const char* tag) { return left >= 4 && std::memcmp(p, tag, 4) == 0; }

// number carries the offending value (a size, version, count or length) and path the index of the
// sample path concerned; both stay 0 where they do not apply.
ChunkReading fault(ChunkFault what, ChunkPart part, std::uint64_t number = 0, int path = 0) {
    ChunkReading reading;
    reading.fault = what;
    reading.part = part;
    reading.number = number;
    reading.path = path;
    return reading;
}

// Appends to out, or only counts when out is null.
struct Writer {
    std::uint8_t* out;
    std::size_t size = 0;

    void bytes(const void* data, std::size_t count) {
        // An empty tail may be a null pointer, which memcpy must not be given even for 0 bytes.
        if (out && count > 0) std::memcpy(out + size, data, count);
        size += count;
    }
    void word(std::uint32_t v) {
        std::uint8_t b[4];
        put32(b, v);
        bytes(b, 4);
    }
};

std::size_t writeParts(const TriggerChunk& chunk, std::uint8_t* out) {
    Writer w{out};
    w.bytes(chunk.record, chunk.recordBytes);
    if (chunk.hasSamplePart) {
        w.bytes("DRSP", 4);
        w.word(kSamplePartVersion);
        w.word(static_cast<std::uint32_t>(chunk.pathCount));
        for (int k = 0; k < chunk.pathCount; ++k) {
            w.word(chunk.paths[k].length);
            w.bytes(chunk.paths[k].text, chunk.paths[k].length);
        }
    }
    if (chunk.hasParameterPart) {
        w.bytes("DRPX", 4);
        w.word(kParameterPartVersion);
        w.word(chunk.valueCount);
        for (std::uint32_t i = 0; i < chunk.valueCount; ++i) w.word(chunk.valueBits[i]);
    }
    if (chunk.matchBytes > 0) {
        w.bytes("DRMT", 4);
        w.word(kMatchPartVersion);
        w.word(chunk.matchBytes);
        w.bytes(chunk.match, chunk.matchBytes);
    }
    w.bytes(chunk.tail, chunk.tailBytes);
    return w.size;
}

}  // namespace

ChunkReading readTriggerChunk(const std::uint8_t* bytes, std::size_t size, TriggerChunk& chunk) {
    chunk = TriggerChunk{};
    if (!bytes) size = 0;
    // Only this exact size means the older record, which nothing can follow. Null input has become
    // size 0 and ends as a short record.
    if (size == kOlderRecordBytes) {
        chunk.record = bytes;
        chunk.recordBytes = kOlderRecordBytes;
        return {};
    }
    if (size < kChunkRecordBytes) return fault(ChunkFault::shortRecord, ChunkPart::record, size);
    chunk.record = bytes;
    chunk.recordBytes = kChunkRecordBytes;
    std::size_t at = kChunkRecordBytes;

    // "DRSP", version 1, a count of 0 to 9, then each path as a length of 1 to 255 and its bytes.
    if (tagAt(bytes + at, size - at, "DRSP")) {
        // at never passes size, here or below, so size - at cannot wrap around; each advance comes
        // after a check that the bytes are there.
        if (size - at < kPartHeaderBytes) return fault(ChunkFault::partCut, ChunkPart::samplePart);
        if (const std::uint32_t version = get32(bytes + at + 4); version != kSamplePartVersion)
            return fault(ChunkFault::partVersion, ChunkPart::samplePart, version);
        const std::uint32_t count = get32(bytes + at + 8);
        if (count > static_cast<std::uint32_t>(kSlotCount)) return fault(ChunkFault::tooManySamples, ChunkPart::samplePart, count);
        at += kPartHeaderBytes;
        for (int k = 0; k < static_cast<int>(count); ++k) {
            if (size - at < 4) return fault(ChunkFault::pathCut, ChunkPart::samplePart, 0, k);
            const std::uint32_t length = get32(bytes + at);
            at += 4;
            if (length == 0 || length > kMostPathBytes) return fault(ChunkFault::pathLength, ChunkPart::samplePart, length, k);
            if (size - at < length) return fault(ChunkFault::pathCut, ChunkPart::samplePart, 0, k);
            // Paths become zero-terminated strings once loaded, so a zero inside one would cut it
            // short.
            if (std::memchr(bytes + at, 0, length)) return fault(ChunkFault::pathZero, ChunkPart::samplePart, 0, k);
            // The text has no terminator here and is only usable together with its length.
            chunk.paths[k] = {reinterpret_cast<const char*>(bytes + at), length};
            chunk.pathCount = k + 1;
            at += length;
        }
        // Set even when the count is 0, so that an empty part is written again and the parts
        // behind it keep their place.
        chunk.hasSamplePart = true;

        // "DRPX", version 1, a count of 0 to 64, then as many float32 values.
        if (tagAt(bytes + at, size - at, "DRPX")) {
            if (size - at < kPartHeaderBytes) return fault(ChunkFault::partCut, ChunkPart::parameterPart);
            if (const std::uint32_t version = get32(bytes + at + 4); version != kParameterPartVersion)
                return fault(ChunkFault::partVersion, ChunkPart::parameterPart, version);
            const std::uint32_t count = get32(bytes + at + 8);
            if (count > kMostPartValues) return fault(ChunkFault::tooManyValues, ChunkPart::parameterPart, count);
            at += kPartHeaderBytes;
            // Dividing rounds down to whole values: with 7 bytes left, 7 / 4 = 1, and a count of 2
            // is refused.
            if ((size - at) / 4 < count) return fault(ChunkFault::partCut, ChunkPart::parameterPart);
            // Kept as bits rather than floats, so that any pattern, NaN included, is written back
            // unchanged.
            for (std::uint32_t i = 0; i < count; ++i) chunk.valueBits[i] = get32(bytes + at + 4 * i);
            chunk.valueCount = count;
            chunk.hasParameterPart = true;
            at += 4 * std::size_t{count};

            // "DRMT", version 1, a size of 1 to kMostMatchBytes, then as many bytes.
            if (tagAt(bytes + at, size - at, "DRMT")) {
                if (size - at < kPartHeaderBytes) return fault(ChunkFault::partCut, ChunkPart::matchPart);
                if (const std::uint32_t version = get32(bytes + at + 4); version != kMatchPartVersion)
                    return fault(ChunkFault::partVersion, ChunkPart::matchPart, version);
                const std::uint32_t length = get32(bytes + at + 8);
                if (length == 0 || length > kMostMatchBytes) return fault(ChunkFault::matchSize, ChunkPart::matchPart, length);
                at += kPartHeaderBytes;
                if (size - at < length) return fault(ChunkFault::partCut, ChunkPart::matchPart);
                chunk.match = bytes + at;
                chunk.matchBytes = length;
                at += length;
            }
        }
    }
    // Bytes that match no expected tag, or follow the last part, are kept for the writer to append
    // unchanged.
    if (at < size) {
        chunk.tail = bytes + at;
        chunk.tailBytes = size - at;
    }
    return {};
}

// Returns 0 for a chunk that breaks the layout, otherwise the size needed, even when out is null
// or room too small; then nothing is written, so the caller must compare the size with its room.
std::size_t writeTriggerChunk(const TriggerChunk& chunk, std::uint8_t* out, std::size_t room) {
    const bool older = chunk.recordBytes == kOlderRecordBytes;
    if (!chunk.record || (!older && chunk.recordBytes != kChunkRecordBytes)) return 0;
    // Parameters and match need no mention here: the next two checks tie them to the sample part.
    if (older && (chunk.hasSamplePart || chunk.tailBytes > 0)) return 0;
    if (chunk.hasParameterPart && !chunk.hasSamplePart) return 0;
    if (chunk.matchBytes > 0 && (!chunk.hasParameterPart || !chunk.match || chunk.matchBytes > kMostMatchBytes)) return 0;
    if (!chunk.hasSamplePart && chunk.pathCount != 0) return 0;
    if (chunk.pathCount < 0 || chunk.pathCount > kSlotCount || chunk.valueCount > kMostPartValues) return 0;
    if (chunk.tailBytes > 0 && !chunk.tail) return 0;
    // The same limits as in reading, so that every path written can be read back.
    for (int k = 0; k < chunk.pathCount; ++k) {
        const ChunkPath& path = chunk.paths[k];
        if (!path.text || path.length == 0 || path.length > kMostPathBytes || std::memchr(path.text, 0, path.length)) return 0;
    }
    const std::size_t size = writeParts(chunk, nullptr);
    if (out && size <= room) writeParts(chunk, out);
    return size;
}
