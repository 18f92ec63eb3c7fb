// The chunk codec on its own: every chunk it reads without a fault is written back to the same
// bytes, trailing parts included; each fault is found where it lies; and parts that would not read
// back are not written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "trigger/engine/TriggerChunkCodec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shifting out the low byte first fixes the order as little-endian whatever the host's own order:
// 0x3f000000 becomes 00 00 00 3f.
Bytes le32(std::initializer_list<std::uint32_t> values) {
    Bytes bytes;
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return bytes;
}

// The left side is taken by value and returned, so a chain such as record() + two + values leaves
// its named operands unchanged for the next case.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Neither a length nor a closing zero is added, so a tag gives exactly its four bytes and a path
// needs its length written before it.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Since 7 is odd, i * 7 cut to a byte takes 256 different values before it repeats, so a record
// written back shifted by a few bytes would not compare equal.
Bytes record() {
    Bytes r(kChunkRecordBytes);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i * 7);
    return r;
}

// Tag, version 1 and count take 12 bytes, then each path follows as a 4-byte length and its text:
// "/a/kick.wav" alone makes 12 + 4 + 11 = 27. No limit is checked here.
Bytes samplePart(const std::vector<std::string>& paths) {
    Bytes part = text("DRSP") + le32({1, static_cast<std::uint32_t>(paths.size())});
    for (const std::string& path : paths) part = part + le32({static_cast<std::uint32_t>(path.size())}) + text(path);
    return part;
}

TEST(TriggerChunkCodec, EveryChunkReadWithoutAFaultIsWrittenBackToTheSameBytes) {
    const Bytes whole = record();
    // 255 bytes is the longest path that reads; the next test shows 256 refused.
    const Bytes two = samplePart({"/a/kick.wav", std::string(255, 'p')});
    // Version 1, three values, then their bits: 0.5, a NaN with a payload bit set, and 0.
    const Bytes values = text("DRPX") + le32({1, 3, 0x3f000000, 0x7fc00001, 0});
    // `tail` counts the bytes after the last part that was understood, and `tailAfter` names that
    // part; it is compared only when there is a tail.
    struct Case {
        const char* name;
        Bytes chunk;
        int paths;
        int values;  // -1: no parameter part
        std::size_t tail;
        ChunkPart tailAfter;
    };
    // The unknown "DRKY" part leaves 4 + 4 + 4 = 12 bytes of tail. A second sample part is not
    // merged with the first: all of it becomes tail.
    const Case cases[] = {
        {"the record alone", record(), 0, -1, 0, ChunkPart::record},
        {"the older record", Bytes(whole.begin(), whole.begin() + kOlderRecordBytes), 0, -1, 0, ChunkPart::record},
        {"no samples", record() + samplePart({}), 0, -1, 0, ChunkPart::samplePart},
        {"two paths", record() + two, 2, -1, 0, ChunkPart::samplePart},
        {"and the parameters", record() + two + values, 2, 3, 0, ChunkPart::parameterPart},
        {"an empty parameter part", record() + samplePart({}) + text("DRPX") + le32({1, 0}), 0, 0, 0, ChunkPart::parameterPart},
        {"a later part after the parameters", record() + two + values + text("DRKY") + le32({1, 0}), 2, 3, 12,
         ChunkPart::parameterPart},
        {"a later part after the samples", record() + two + text("DRKY") + le32({1, 9}), 2, -1, 12, ChunkPart::samplePart},
        {"bytes after the record", record() + Bytes{0, 1, 2}, 0, -1, 3, ChunkPart::record},
        {"the sample part twice", record() + two + two, 2, -1, two.size(), ChunkPart::samplePart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerChunk chunk;
        const ChunkReading reading = readTriggerChunk(c.chunk.data(), c.chunk.size(), chunk);
        ASSERT_EQ(reading.fault, ChunkFault::none);
        EXPECT_EQ(chunk.pathCount, c.paths);
        // -1 for a missing part keeps it apart from a part that is there with a count of 0.
        EXPECT_EQ(chunk.hasParameterPart ? static_cast<int>(chunk.valueCount) : -1, c.values);
        EXPECT_EQ(chunk.tailBytes, c.tail);
        // Reading without a fault is not enough to be loadable: any tail, even three stray bytes,
        // makes the answer false.
        EXPECT_EQ(loadableTriggerChunk(reading, chunk), c.tail == 0);
        if (c.tail > 0) {
            EXPECT_EQ(chunk.lastPart(), c.tailAfter);
        }
        EXPECT_EQ(triggerChunkBytes(chunk), c.chunk);
    }
    // The parts as read: the paths point at their bytes, the values keep their bits (a NaN's too).
    TriggerChunk chunk;
    // Held in a variable because the paths read from it point into these bytes, which must live
    // until the checks below are done.
    const Bytes full = record() + two + values;
    readTriggerChunk(full.data(), full.size(), chunk);
    // The length has to be given: in the chunk the text is followed directly by the next path's
    // length, not by a closing zero.
    EXPECT_EQ(std::string(chunk.paths[0].text, chunk.paths[0].length), "/a/kick.wav");
    EXPECT_EQ(chunk.paths[1].length, 255u);
    // Compared as bits, since a NaN never equals itself as a float.
    EXPECT_EQ(chunk.valueBits[1], 0x7fc00001u);
}

// `number` is the size, version, count or length that was refused, and 0 for faults that have
// none; `path` is the index of the path at fault.
TEST(TriggerChunkCodec, EachFaultIsFoundWhereItLies) {
    const Bytes path = samplePart({"/a/kick.wav"});
    struct Case {
        const char* name;
        Bytes chunk;
        ChunkFault fault;
        ChunkPart part;
        int path;
        std::uint64_t number;
    };
    // Counts are judged before the bytes they announce: "ten samples" and "65 values" have nothing
    // after the count, yet report the count and not a cut. In "a count beyond the paths" path 0
    // reads whole and path 1 has no length left, hence index 1. "A value cut short" needs 8 bytes
    // for two values and has 7.
    const Case cases[] = {
        {"empty", {}, ChunkFault::shortRecord, ChunkPart::record, 0, 0},
        {"259 bytes", Bytes(259, 0), ChunkFault::shortRecord, ChunkPart::record, 0, 259},
        {"the tag alone", record() + text("DRSP"), ChunkFault::partCut, ChunkPart::samplePart, 0, 0},
        {"sample part 2", record() + text("DRSP") + le32({2, 0}), ChunkFault::partVersion, ChunkPart::samplePart, 0, 2},
        {"ten samples", record() + text("DRSP") + le32({1, 10}), ChunkFault::tooManySamples, ChunkPart::samplePart, 0, 10},
        {"a count beyond the paths", record() + text("DRSP") + le32({1, 2, 1}) + text("a"), ChunkFault::pathCut,
         ChunkPart::samplePart, 1, 0},
        {"a path cut short", record() + text("DRSP") + le32({1, 1, 5}) + text("abc"), ChunkFault::pathCut,
         ChunkPart::samplePart, 0, 0},
        {"a path of 0 bytes", record() + text("DRSP") + le32({1, 1, 0}), ChunkFault::pathLength, ChunkPart::samplePart, 0, 0},
        {"a path of 256 bytes", record() + text("DRSP") + le32({1, 1, 256}) + Bytes(256, 'x'), ChunkFault::pathLength,
         ChunkPart::samplePart, 0, 256},
        {"a zero byte in a path", record() + text("DRSP") + le32({1, 2, 1}) + text("a") + le32({3}) + Bytes{'b', 0, 'c'},
         ChunkFault::pathZero, ChunkPart::samplePart, 1, 0},
        {"parameter part 0", record() + path + text("DRPX") + le32({0, 0}), ChunkFault::partVersion,
         ChunkPart::parameterPart, 0, 0},
        {"65 values", record() + path + text("DRPX") + le32({1, 65}), ChunkFault::tooManyValues, ChunkPart::parameterPart, 0, 65},
        {"a value cut short", record() + path + text("DRPX") + le32({1, 2, 0}) + Bytes{0, 0, 0}, ChunkFault::partCut,
         ChunkPart::parameterPart, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerChunk chunk;
        const ChunkReading reading = readTriggerChunk(c.chunk.data(), c.chunk.size(), chunk);
        EXPECT_EQ(reading.fault, c.fault);
        EXPECT_EQ(reading.part, c.part);
        EXPECT_EQ(reading.path, c.path);
        EXPECT_EQ(reading.number, c.number);
        EXPECT_FALSE(loadableTriggerChunk(reading, chunk));
    }
}

TEST(TriggerChunkCodec, PartsThatWouldNotReadBackAreNotWritten) {
    const Bytes r = record();
    // The explicit 3 keeps the text past the zero, where the constructor would otherwise stop.
    const std::string longPath(256, 'p'), zeroInside("a\0b", 3);
    TriggerChunk good;
    // Only the pointer is stored, so `r` must outlive `good` and every copy made of it.
    good.record = r.data();
    good.recordBytes = kChunkRecordBytes;
    good.hasSamplePart = true;
    good.pathCount = 1;
    good.paths[0] = {"/a/kick.wav", 11};
    // With no buffer and no room the call only returns the size the chunk needs.
    const std::size_t size = writeTriggerChunk(good, nullptr, 0);
    ASSERT_EQ(size, kChunkRecordBytes + 12 + 4 + 11);
    // Too little room: the size, and nothing written.
    Bytes small(size - 1, 0xEE);
    EXPECT_EQ(writeTriggerChunk(good, small.data(), small.size()), size);
    EXPECT_EQ(small, Bytes(size - 1, 0xEE));

    // `spoil` is a plain function pointer, so its lambdas cannot capture; the two strings reach
    // them as arguments.
    struct Case {
        const char* name;
        void (*spoil)(TriggerChunk&, const std::string&, const std::string&);
    };
    const Case cases[] = {
        {"no record", [](TriggerChunk& c, const std::string&, const std::string&) { c.record = nullptr; }},
        {"a record of 259 bytes", [](TriggerChunk& c, const std::string&, const std::string&) { c.recordBytes = 259; }},
        {"the older record with a sample part",
         [](TriggerChunk& c, const std::string&, const std::string&) { c.recordBytes = kOlderRecordBytes; }},
        {"ten paths", [](TriggerChunk& c, const std::string&, const std::string&) { c.pathCount = 10; }},
        {"an empty path", [](TriggerChunk& c, const std::string&, const std::string&) { c.paths[0].length = 0; }},
        {"a path of 256 bytes", [](TriggerChunk& c, const std::string& l, const std::string&) { c.paths[0] = {l.data(), 256}; }},
        {"a zero byte in a path", [](TriggerChunk& c, const std::string&, const std::string& z) { c.paths[0] = {z.data(), 3}; }},
        {"65 values", [](TriggerChunk& c, const std::string&, const std::string&) {
             // The part is switched on as well, so that the count of 65 belongs to a part due to
             // be written.
             c.hasParameterPart = true;
             c.valueCount = 65;
         }},
        {"values without samples", [](TriggerChunk& c, const std::string&, const std::string&) {
             // The path count goes to 0 too, leaving the parameter part without a sample part
             // before it as the one thing wrong.
             c.hasSamplePart = false;
             c.pathCount = 0;
             c.hasParameterPart = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one case's damage does not carry into the next.
        TriggerChunk spoilt = good;
        c.spoil(spoilt, longPath, zeroInside);
        // 0 can only mean refusal, as a chunk that is written holds at least its record.
        EXPECT_EQ(writeTriggerChunk(spoilt, nullptr, 0), 0u);
        EXPECT_TRUE(triggerChunkBytes(spoilt).empty());
    }
}

}  // namespace
