// Putting a chunk together from its parts: whole only when every part came in order; a missing,
// repeated or impossible part breaks it once, and the rest of it is passed over until a new one begins.
#include <gtest/gtest.h>

#include <vector>

#include "lv2/ChunkParts.h"

namespace {

using Result = ChunkAssembly::Result;

// Feeds lists of parts to a ChunkAssembly and compares its answer to each part with the expected
// one. A Part carries the offset, the whole chunk's size and its own size; the test makes up the
// bytes from the offset. Each case starts with a fresh assembly, and the chunk is taken out and
// checked when the case's last answer is Complete.
struct Part {
    std::uint32_t offset, total, size;
};

// results[k] is the answer to parts[k], so both lists need the same length.
struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<Result> results;
};

TEST(ChunkAssembly, PartsMakeTheChunkOnlyWholeAndInOrder) {
    // Offset 0 begins a new chunk whatever came before, so the first part sent twice is still
    // Incomplete. The second part sent twice is Broken, since offset 8 is due after it.
    const Case cases[] = {
        {"one part", {{0, 5, 5}}, {Result::Complete}},
        {"three in order", {{0, 10, 4}, {4, 10, 4}, {8, 10, 2}}, {Result::Incomplete, Result::Incomplete, Result::Complete}},
        {"the middle one missing", {{0, 10, 4}, {8, 10, 2}, {4, 10, 4}}, {Result::Incomplete, Result::Broken, Result::PassedOver}},
        {"the first one missing", {{4, 10, 4}, {8, 10, 2}}, {Result::Broken, Result::PassedOver}},
        {"one twice", {{0, 10, 4}, {0, 10, 4}, {4, 10, 4}, {4, 10, 4}}, {Result::Incomplete, Result::Incomplete, Result::Incomplete, Result::Broken}},
        {"a new chunk after a broken one", {{0, 10, 4}, {8, 10, 2}, {0, 3, 3}}, {Result::Incomplete, Result::Broken, Result::Complete}},
        {"a new chunk drops an incomplete one", {{0, 10, 4}, {0, 6, 6}}, {Result::Incomplete, Result::Complete}},
        {"totals that differ", {{0, 10, 4}, {4, 12, 4}}, {Result::Incomplete, Result::Broken}},
        {"a part past the end", {{0, 10, 4}, {4, 10, 7}}, {Result::Incomplete, Result::Broken}},
        {"an empty part", {{0, 10, 0}}, {Result::Broken}},
        {"larger than any chunk", {{0, kLargestChunk + 1, 4}}, {Result::Broken}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkAssembly assembly;
        std::vector<std::uint8_t> bytes(16);
        // Byte i holds the value i, so a part put in the wrong place would show in the finished
        // chunk.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        for (std::size_t k = 0; k < c.parts.size(); ++k) {
            const Part& p = c.parts[k];
            std::vector<std::uint8_t> part(bytes.begin() + p.offset % 16, bytes.begin() + p.offset % 16 + p.size % 16);
            EXPECT_EQ(assembly.add(p.offset, p.total, part.data(), p.size), c.results[k]) << "part " << k;
        }
        if (c.results.back() == Result::Complete) {
            const Part& last = c.parts.back();
            const std::vector<std::uint8_t> chunk = assembly.take();
            ASSERT_EQ(chunk.size(), last.total);
            for (std::size_t i = 0; i < chunk.size(); ++i) EXPECT_EQ(chunk[i], static_cast<std::uint8_t>(i)) << i;
        }
    }
}

}  // namespace
