// Chunk files loaded with --chunk, --program-chunk and chunk --load: the samples a chunk names that
// are gone are named (and fail the load with --strict), and a chunk Drumlet2 refuses is refused with
// its reason, or, where the plug-in passes over what a later version added, loaded with that said.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/DrumletSamples.h"
#include "tests/support/ScratchFolder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds the quotes and escapes nothing, so a path passed here must not itself contain a single
// quote.
std::string inQuotes(const std::string& path) { return "'" + path + "'"; }

// The stream is a temporary, so the file is flushed and closed when the statement ends, before
// plughost is started on it. Opening it this way also truncates, which lets one path be reused for
// chunks of different lengths.
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes le32(std::initializer_list<std::uint32_t> values) {
    Bytes bytes;
    for (std::uint32_t v : values) drumlet::put32(bytes, v);
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ChunkFiles, TheSamplesOfAMovedSessionAreNamedAndFailAStrictLoad) {
    ScratchFolder folder;
    const std::filesystem::path session = folder.path / "session";
    std::filesystem::create_directories(session);
    // The order matters: kick is passed first to --sample and snare second, and the loop below
    // expects them to be reported as samples 1 and 2.
    const std::string kick = (session / "kick.wav").string(), snare = (session / "snare.wav").string();
    ASSERT_TRUE(drumlet::writeSampleFile(kick, {std::vector<float>(400, 0.5f)}));
    ASSERT_TRUE(drumlet::writeSampleFile(snare, {std::vector<float>(400, 0.25f)}));
    const std::string chunk = folder.file("preset.chunk");
    const PlughostResult saved = runPlughost(std::string("chunk ") + DRUMLET2_PATH + " --program --save " + inQuotes(chunk) +
                                             " --sample " + inQuotes(kick) + " --sample " + inQuotes(snare));
    // An assertion that ends the test, since every case below loads this chunk.
    ASSERT_EQ(saved.status, 0) << saved.output;
    // The session moves; the chunk still holds the old paths.
    std::filesystem::rename(session, folder.path / "moved");

    const std::string out = folder.file("out.wav");
    const std::string render = std::string("render ") + DRUMLET2_PATH + " --seconds 0.1 --out " + inQuotes(out);
    // One command line, the exit status it should give, and whether out.wav should exist
    // afterwards. The chunk commands are given no --out, so written is false for them even when
    // the load succeeds.
    struct Case {
        std::string arguments;
        int status;
        bool written;
    };
    const Case cases[] = {
        {render + " --program-chunk " + inQuotes(chunk), 0, true},
        {render + " --chunk " + inQuotes(chunk), 0, true},
        {render + " --chunk " + inQuotes(chunk) + " --strict", 1, false},
        {std::string("chunk ") + DRUMLET2_PATH + " --load " + inQuotes(chunk), 0, false},
        {std::string("chunk ") + DRUMLET2_PATH + " --program --load " + inQuotes(chunk) + " --strict", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Without this, the file written by the second case would still be there in the third,
        // where --strict must leave none. Removing a file that does not exist is no error.
        std::filesystem::remove(out);
        const PlughostResult result = runPlughost(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.output;
        // Both samples must be named whatever the status. A lenient load says ": sample 1 plays
        // silence: <path> is missing", a strict one ": sample 1: <path> is missing".
        for (const auto& [number, path] : {std::pair{1, kick}, std::pair{2, snare}})
            EXPECT_NE(result.output.find(": sample " + std::to_string(number) + (c.status == 0 ? " plays silence: " : ": ") +
                                         path + " is missing"),
                      std::string::npos)
                << result.output;
        // One warning for each of the two samples in a lenient load; under --strict the same
        // samples are reported without the word.
        EXPECT_EQ(count(result.output, "warning: "), c.status == 0 ? 2u : 0u) << result.output;
        EXPECT_EQ(std::filesystem::exists(out), c.written);
    }

    // Once the files are back where the chunk says, nothing is said.
    std::filesystem::rename(folder.path / "moved", session);
    // Run with --strict so that a sample still not found would also show in the exit status.
    const PlughostResult found = runPlughost(render + " --chunk " + inQuotes(chunk) + " --strict");
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_EQ(found.output.find("sample"), std::string::npos) << found.output;
}

TEST(ChunkFiles, AChunkOfALaterVersionIsRefusedWithItsReasonOrLoadedAsFarAsItIsUnderstood) {
    ScratchFolder folder;
    // Parentheses make this 260 zero bytes; braces would ask for a list of two elements.
    const Bytes record(260, 0);
    // A part is a four-letter tag, then a version and a count as 32-bit values: 4 + 4 + 4 = 12
    // bytes here, for version 1 with no samples.
    const Bytes noSamples = join({{'D', 'R', 'S', 'P'}, le32({1, 0})});
    // Holds 3 values where the reader knows 5. The case that uses it expects a complaint only
    // about the part that follows, so a shorter parameter part must be accepted.
    const Bytes parameters = join({{'D', 'R', 'P', 'X'}, le32({1, 3, 0, 0, 0})});
    struct Case {
        const char* name;
        Bytes chunk;
        int status;
        std::string message;
    };
    // Each chunk is sound up to the one thing its message names, so the refusal can be pinned to
    // that. The sizes follow from the bytes: an unknown part of tag, version and count is 12
    // bytes, and 7 values less the 5 known leaves 2 passed over.
    const Case cases[] = {
        {"sample part 2", join({record, {'D', 'R', 'S', 'P'}, le32({2, 0})}), 1,
         "its sample part is version 2, and this Drumlet2 reads version 1: a later version wrote it"},
        {"parameter part 2", join({record, noSamples, {'D', 'R', 'P', 'X'}, le32({2, 0})}), 1,
         "its parameter part is version 2, and this Drumlet2 reads version 1: a later version wrote it"},
        {"a part after the parameters", join({record, noSamples, parameters, {'D', 'R', 'K', 'Y'}, le32({1, 0})}), 1,
         "after the parameter part comes a part this Drumlet2 does not know ('DRKY', 12 bytes), perhaps from a later "
         "version"},
        {"a part in place of the samples", join({record, {'D', 'R', 'K', 'Y'}, le32({1, 0})}), 1,
         "after the program record comes a part this Drumlet2 does not know ('DRKY', 12 bytes)"},
        {"nine samples and more", join({record, {'D', 'R', 'S', 'P'}, le32({1, 10})}), 1,
         "its sample part counts 10 samples, and at most 9 fit"},
        {"cut short", Bytes(record.begin(), record.begin() + 100), 1,
         "it is 100 bytes, shorter than Drumlet2's 260-byte program record"},
        {"more parameters", join({record, noSamples, {'D', 'R', 'P', 'X'}, le32({1, 7, 0, 0, 0, 0, 0, 0, 0})}), 0,
         "loaded as far as this Drumlet2 understands it: its parameter part holds 7 values, and the 2 after the first 5 "
         "(from a later version) are passed over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("later.chunk");
        writeBytes(path, c.chunk);
        // Both ways of loading must give the same status and the same message for a chunk.
        for (const std::string& command :
             {std::string("chunk ") + DRUMLET2_PATH + " --load " + inQuotes(path),
              std::string("render ") + DRUMLET2_PATH + " --seconds 0.1 --chunk " + inQuotes(path) + " --out " +
                  inQuotes(folder.file("out.wav"))}) {
            const PlughostResult result = runPlughost(command);
            EXPECT_EQ(result.status, c.status) << result.output;
            // A refusal puts its own words before the path, while a chunk that loads is reported
            // with the path alone; the message follows in both cases.
            const std::string expected =
                (c.status == 0 ? path + ": " : "the plug-in refused the chunk in " + path + ": ") + c.message;
            EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
        }
    }

    // A plug-in whose layout plughost does not know is told apart by size.
    const std::string path = folder.file("short.chunk");
    // The same 100 zero bytes as the "cut short" case, now given to another plug-in, so the reason
    // compares whole chunk sizes and mentions no program record.
    writeBytes(path, Bytes(100, 0));
    const PlughostResult result = runPlughost(std::string("chunk ") + PRICKEL_PATH + " --load " + inQuotes(path));
    EXPECT_EQ(result.status, 1) << result.output;
    // The expected text stops before the plug-in's own size, so the test does not depend on that
    // number.
    EXPECT_NE(result.output.find("the plug-in refused the chunk in " + path + ": it is 100 bytes, and the plug-in's own "
                                 "chunk is "),
              std::string::npos)
        << result.output;
}

}  // namespace
