// The readers on files written byte by byte: the layouts and damaged files no tool writes.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/samples/AllocationHooks.h"
#include "tests/support/SampleBytes.h"

namespace {

// Sixteen-bit samples as little-endian bytes. The cast turns a negative value into its two's
// complement pattern: -32768 becomes 0x8000, stored as 00 80.
Bytes pcm16(std::initializer_list<int> samples) {
    Bytes b;
    for (int s : samples) appendLE(b, static_cast<std::uint16_t>(s), 2);
    return b;
}

TEST(WavBytes, ConversionOfEveryWidth) {
    struct Case {
        const char* name;
        int tag;
        int bits;
        Bytes data;
        std::vector<float> expected;
    };
    // Integers are divided by half their range, so the lowest value gives exactly -1 and the
    // highest stays just below 1. Eight-bit samples are unsigned with their zero at 0x80: 0xFF
    // gives (255 - 128) / 128. The 12-bit row is scaled by its container, 16384 / 32768 = 0.5, and
    // not by 2048. The expected values are exact in a float, so they can be compared for equality.
    const Case cases[] = {
        {"8-bit unsigned", 1, 8, {0x00, 0x80, 0xFF}, {-1.0f, 0.0f, 127.0f / 128.0f}},
        {"16-bit", 1, 16, pcm16({-32768, 32767, 1}), {-1.0f, 32767.0f / 32768.0f, 1.0f / 32768.0f}},
        {"24-bit", 1, 24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00},
         {-1.0f, 8388607.0f / 8388608.0f, 1.0f / 8388608.0f}},
        {"32-bit integer", 1, 32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
        {"32-bit float", 3, 32, {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0xBF}, {0.25f, -1.0f}},
        // Eight bytes are a double whatever the tag says.
        {"64-bit, tag 1", 1, 64, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, {0.5f}},
        {"64-bit, tag 3", 3, 64, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, {-0.5f}},
        // A container of two bytes holds twelve bits left-justified.
        {"12-bit in 16", 1, 12, pcm16({-32768, 16384}), {-1.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeWav(riff({chunk("fmt ", fmtContent(c.tag, 1, 8000, c.bits), false),
                                          chunk("data", c.data, false)}));
        EXPECT_EQ(d.rate, 8000.0);
        EXPECT_FALSE(d.stereo);
        EXPECT_TRUE(d.guardsZero);
        EXPECT_EQ(d.left, c.expected);
    }
}

TEST(WavBytes, StereoSplitsAlternateSamples) {
    // The frames are (-32768, 16384) and (8192, -8192), so the left channel takes the first and
    // third sample and the right one the second and fourth.
    const Decoded d = decodeWav(riff({chunk("fmt ", fmtContent(1, 2, 44100, 16), false),
                                      chunk("data", pcm16({-32768, 16384, 8192, -8192}), false)}));
    ASSERT_EQ(d.frames, 2);
    ASSERT_TRUE(d.stereo);
    EXPECT_TRUE(d.guardsZero);
    EXPECT_EQ(d.left, (std::vector<float>{-1.0f, 0.25f}));
    EXPECT_EQ(d.right, (std::vector<float>{0.5f, -0.25f}));
}

TEST(WavBytes, ChunkLayouts) {
    const Bytes fmt = chunk("fmt ", fmtContent(1, 1, 22050, 8), false);
    // As unsigned bytes around 0x80 these are 0, (192 - 128) / 128 = 0.5 and (64 - 128) / 128 =
    // -0.5.
    const Bytes threeSamples = chunk("data", {0x80, 0xC0, 0x40}, false);  // odd: one pad byte follows
    Bytes extensible22 = fmtContent(0xFFFE, 1, 22050, 32);
    // The extension counts 22 bytes after this size field: 2 for the valid bits, 4 for the channel
    // mask, 2 for the format code and the 14 filler bytes below. The filler is arbitrary, so the
    // reader has to go by the format code alone.
    appendLE(extensible22, 22, 2);
    appendLE(extensible22, 32, 2);
    appendLE(extensible22, 4, 4);
    appendLE(extensible22, 3, 2);  // the float sub-format
    for (int i = 0; i < 14; ++i) extensible22.push_back(0xAA);
    // The same tag with an empty extension: nothing says which format the samples have, so the
    // file is refused.
    Bytes extensible0 = fmtContent(0xFFFE, 1, 22050, 32);
    appendLE(extensible0, 0, 2);
    // A fmt chunk that declares more than its fields: the rest is skipped.
    Bytes longFmt = fmtContent(1, 1, 22050, 8);
    for (int i = 0; i < 5; ++i) longFmt.push_back(0x11);

    struct Case {
        const char* name;
        Bytes file;
        double rate;
        std::vector<float> expected;
    };
    // A rate of 0 stands for a refused file. Data before fmt is accepted, so the samples cannot be
    // converted until both chunks are known, and of two data chunks the later one replaces the
    // earlier, whose single byte would have given -1. Data shorter than a frame is no refusal:
    // three bytes hold no whole frame of four, so the rate is reported with no samples.
    const Case cases[] = {
        {"odd chunk with pad byte, then odd data", riff({fmt, chunk("LIST", {1, 2, 3}, false), threeSamples}), 22050,
         {0.0f, 0.5f, -0.5f}},
        {"data before fmt", riff({threeSamples, fmt}), 22050, {0.0f, 0.5f, -0.5f}},
        {"fmt with more than its fields", riff({chunk("fmt ", longFmt, false), threeSamples}), 22050,
         {0.0f, 0.5f, -0.5f}},
        {"the later data wins", riff({fmt, chunk("data", {0x00}, false), threeSamples}), 22050, {0.0f, 0.5f, -0.5f}},
        {"extension size 22, float", riff({chunk("fmt ", extensible22, false), chunk("data", {0, 0, 0x80, 0x3F}, false)}),
         22050, {1.0f}},
        {"extension size 0", riff({chunk("fmt ", extensible0, false), chunk("data", {0, 0, 0x80, 0x3F}, false)}), 0,
         {}},
        {"three channels", riff({chunk("fmt ", fmtContent(1, 3, 22050, 8), false), threeSamples}), 0, {}},
        {"A-law", riff({chunk("fmt ", fmtContent(6, 1, 22050, 8), false), threeSamples}), 0, {}},
        {"no fmt", riff({threeSamples}), 0, {}},
        {"no data", riff({fmt}), 0, {}},
        {"sample rate 0", riff({chunk("fmt ", fmtContent(1, 1, 0, 8), false), threeSamples}), 0, {}},
        {"five-byte samples", riff({chunk("fmt ", fmtContent(1, 1, 22050, 40), false), threeSamples}), 0, {}},
        {"zero-bit samples", riff({chunk("fmt ", fmtContent(1, 1, 22050, 0), false), threeSamples}), 0, {}},
        {"four-bit samples", riff({chunk("fmt ", fmtContent(1, 1, 22050, 4), false), threeSamples}), 0, {}},
        {"a float of 48 bits", riff({chunk("fmt ", fmtContent(3, 1, 22050, 48), false), threeSamples}), 0, {}},
        {"data shorter than a frame", riff({chunk("fmt ", fmtContent(1, 2, 22050, 16), false),
                                            chunk("data", {1, 2, 3}, false)}), 22050, {}},
        {"fmt cut by the end of the file", [] {
             Bytes b = riff({chunk("fmt ", fmtContent(1, 1, 22050, 8), false)});
             // Cut after the file was built, so the chunk still declares the full size of its
             // fields.
             b.resize(b.size() - 6);
             return b;
         }(), 0, {}},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, {}},
        {"empty", Bytes{}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeWav(c.file);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_TRUE(d.guardsZero);
        // For a refused file the rate is the whole result; the empty lists in those rows are
        // placeholders.
        if (c.rate != 0) {
            EXPECT_EQ(d.left, c.expected);
        }
    }
}

TEST(WavBytes, DataTheFileEndsInsideKeepsTheWholeFramesThere) {
    // The chunk declares 1000 bytes but only 10 are there. At 4 bytes a frame that makes two whole
    // frames, and the 2 bytes left over are dropped.
    Bytes file = riff({chunk("fmt ", fmtContent(1, 2, 44100, 16), false),
                       chunk("data", pcm16({100, 200, 300, 400, 500}), false, 1000)});
    const Decoded d = decodeWav(file);
    EXPECT_EQ(d.rate, 44100.0);
    EXPECT_EQ(d.frames, 2);  // the fifth sample has no partner
    EXPECT_EQ(d.right, (std::vector<float>{200.0f / 32768.0f, 400.0f / 32768.0f}));
}

TEST(WavBytes, SizeFieldsBeyondTheFileAllocateNothingLarge) {
    // A 4 GiB data size in a file of a hundred bytes, and an unknown chunk of that size before it.
    const Bytes hugeData = riff({chunk("fmt ", fmtContent(1, 1, 44100, 16), false),
                                 chunk("data", pcm16({1, 2, 3, 4}), false, 0xFFFFFFFF)});
    // Skipping this chunk must not wrap around: added to a position in 32 bits, 0xFFFFFFFE would
    // step two bytes back and the walk would go on inside the file.
    const Bytes hugeOther = riff({chunk("fmt ", fmtContent(1, 1, 44100, 16), false),
                                  chunk("junk", {1, 2}, false, 0xFFFFFFFE), chunk("data", pcm16({1}), false)});
    // Reset once for both files, so the check at the end covers the larger of the two.
    largestAllocation = 0;
    const Decoded data = decodeWav(hugeData);
    EXPECT_EQ(data.frames, 4);
    const Decoded other = decodeWav(hugeOther);
    EXPECT_EQ(other.rate, 0.0);  // the walk ends at the end of the file, before any data
    // Four frames need only a few dozen bytes, while an array sized from the header would run to
    // gigabytes.
    EXPECT_LT(largestAllocation, 200u);
}

TEST(WavBytes, FilesOnDiskAndFilesThatAreNot) {
    ScratchFolder folder;
    writeFile(folder.file("tone.wav"), toneWav(48000, 10, 2));
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    const double rate = readWavFile(folder.file("tone.wav").c_str(), frames, left, right);
    const Decoded d = takeArrays(rate, frames, left, right);
    EXPECT_EQ(d.rate, 48000.0);
    EXPECT_EQ(d.frames, 10);
    EXPECT_TRUE(d.stereo);
    // A pipe would block a reader that waited for its writer; it is refused like a folder.
    ASSERT_EQ(std::system(("mkfifo '" + folder.file("pipe.wav") + "'").c_str()), 0);
    for (const std::string& path : {folder.file("missing.wav"), folder.path.string(), folder.file("pipe.wav")}) {
        SCOPED_TRACE(path);
        // Cleared for each path, so that a pointer left from the call before cannot hide or fake a
        // result.
        left = right = nullptr;
        EXPECT_EQ(readWavFile(path.c_str(), frames, left, right), 0.0);
        EXPECT_EQ(readAiffFile(path.c_str(), frames, left, right), 0.0);
        EXPECT_EQ(left, nullptr);
    }
}

TEST(ReaderFiles, SampleFileReadsBigEndianFieldsAndOpensOnce) {
    const unsigned char bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    SampleFile file;
    // With nothing open the count is 0 and the null destination is not written to.
    EXPECT_EQ(file.read(nullptr, 4), 0);  // nothing open
    ASSERT_TRUE(file.openMemory(bytes, sizeof bytes));
    // A file that is already open refuses a second source, from memory or from disk, and keeps its
    // place in the first: the read below still starts at 0x12.
    EXPECT_FALSE(file.openMemory(bytes, sizeof bytes));
    EXPECT_FALSE(file.open("/"));
    std::uint32_t value = 0;
    // The bytes 12 34 56 78 are stored in reverse, which on a little-endian machine gives the
    // number 0x12345678.
    EXPECT_EQ(file.readReversed(&value, 4), 4);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(file.readReversed(&value, 0), 0);
    value = 0;
    // Four of the five bytes are used up, so a request for four gets the last one and the count
    // says so. A caller has to check the count before using the value.
    EXPECT_EQ(file.readReversed(&value, 4), 1);  // the end of the file: only what was there
    EXPECT_EQ(file.remaining(), 0);
    file.close();
    EXPECT_EQ(file.readReversed(&value, 4), 0);
}

// Channel arrays that cannot be allocated: the message, nothing delivered, and what was allocated
// released again (which the sanitizers' leak check would report otherwise).
TEST(ReaderFiles, ArraysThatCannotBeAllocatedDeliverNothing) {
    // Both files hold three stereo frames, so one failing size fits the arrays of either reader.
    const Bytes wav = riff({chunk("fmt ", fmtContent(1, 2, 44100, 16), false), chunk("data", pcm16({1, 2, 3, 4, 5, 6}), false)});
    const Bytes aiff = form("AIFF", {chunk("COMM", commContent(2, 3, 16), true),
                                     chunk("SSND", ssndContent({0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}), true)});
    for (int before : {0, 1}) {  // the left array fails, or the right one after the left was made
        SCOPED_TRACE(before);
        for (const bool isWav : {true, false}) {
            // Three frames and four more floats, 28 bytes for each channel. Left and right ask for
            // the same size, so only the count of requests tells them apart: 0 fails the left one,
            // 1 lets it through and fails the right one. The count is used up by a run, hence it
            // is set again for each reader.
            failingAllocationSize = (3 + 4) * sizeof(float);
            allocationsBeforeFailure = before;
            testing::internal::CaptureStderr();
            const Decoded d = isWav ? decodeWav(wav) : decodeAiff(aiff);
            const std::string said = testing::internal::GetCapturedStderr();
            // Switched off before the checks, so that no other array of 28 bytes is refused from
            // here on.
            failingAllocationSize = 0;
            EXPECT_EQ(d.rate, 0.0);
            EXPECT_TRUE(d.guardsZero);
            // The readers word their messages differently, and for WAV bytes in memory there is no
            // path to name.
            EXPECT_EQ(said, isWav ? "[Morvane Drumlet2] The file memory is too large to be loaded.\n"
                                  : "[Morvane Drumlet2] The file is too large to be loaded.\n");
        }
    }
}

// Sound data of 2 GiB or more is refused with the debug message. The files are sparse, so they take
// no room on the disk, and the refusal comes before anything of that size is allocated.
TEST(ReaderFiles, SoundDataOfTwoGibibytesIsRefusedWithTheMessage) {
    ScratchFolder folder;
    const Bytes wavHead = riff({chunk("fmt ", fmtContent(1, 2, 44100, 16), false)});
    // Only the header is written here; the data chunk declares 0xFFFFFFF0 bytes and has none yet.
    Bytes wav = wavHead;
    appendText(wav, "data");
    appendLE(wav, 0xFFFFFFF0u, 4);
    Bytes aiff = form("AIFF", {chunk("COMM", commContent(2, 1, 16), true)});
    appendText(aiff, "SSND");
    appendBE(aiff, 0xFFFFFFF0u, 4);
    // The eight bytes that stand before the samples in an SSND chunk, offset and block size, both
    // 0.
    appendBE(aiff, 0, 8);
    struct Case {
        std::string path;
        Bytes head;
        std::string message;
    };
    const Case cases[] = {
        {folder.file("big.wav"), wav, "[Morvane Drumlet2] The file " + folder.file("big.wav") + " is too large to be loaded.\n"},
        {folder.file("big.aiff"), aiff, "[Morvane Drumlet2] The file is too large to be loaded.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        writeFile(c.path, c.head);
        // The file becomes 2147487744 bytes long. The extra 4096 outweigh the headers, so the
        // sound data itself still passes 2 GiB even when its declared size is cut to what the file
        // holds. The sum is made in uintmax_t because 1 << 31 does not fit an int.
        std::filesystem::resize_file(c.path, (std::uintmax_t(1) << 31) + 4096);
        int32 frames = 0;
        float* left = nullptr;
        float* right = nullptr;
        // Reset just before the read, so that only the reader's own arrays count.
        largestAllocation = 0;
        testing::internal::CaptureStderr();
        const double rate = c.path.ends_with(".wav") ? readWavFile(c.path.c_str(), frames, left, right)
                                                      : readAiffFile(c.path.c_str(), frames, left, right);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(rate, 0.0);
        EXPECT_EQ(left, nullptr);
        // Less than 1 MiB: the size has to be judged before the channel arrays are made.
        EXPECT_LT(largestAllocation, 1u << 20);
        std::filesystem::remove(c.path);
    }
}

TEST(AiffBytes, ExtendedRates) {
    struct Case {
        Bytes bytes;
        double value;
    };
    // The first two bytes hold the sign and an exponent offset by 0x3FFF, the other eight the
    // mantissa with its leading 1 written out. For 48000 the exponent is 0x400E - 0x3FFF = 15 and
    // the mantissa starts with 0xBB80 = 48000, whose top bit then weighs 2^15. One exponent less
    // halves 0xAC44 to 22050. The exponent 0x7FFF gives 1.8e300 whatever the mantissa, so no
    // infinity or NaN comes out. In the last row 2^-63 is too small for a double next to 1, so
    // both sides are 1.
    const Case cases[] = {
        {kRate44100, 44100.0},
        {{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 48000.0},
        {{0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 22050.0},
        {{0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, -44100.0},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, 1.8e300},
        {{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 1.8e300},
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 1}, 1.0 + std::ldexp(1.0, -63)},
    };
    for (const Case& c : cases) EXPECT_EQ(extendedToDouble(c.bytes.data()), c.value);
}

TEST(AiffBytes, ConversionAndChunkLayouts) {
    const Bytes comm16 = chunk("COMM", commContent(2, 2, 16), true);
    // Big-endian frames of -1 and 0.5, then 0.25 and -0.25; the left channel is the first of each
    // pair.
    const Bytes sound16 = chunk("SSND", ssndContent({0x80, 0x00, 0x40, 0x00, 0x20, 0x00, 0xE0, 0x00}), true);
    const std::vector<float> left16 = {-1.0f, 0.25f};
    Bytes lowerFl32;
    // The bit pattern of the float 0.25, high byte first.
    appendBE(lowerFl32, 0x3E800000, 4);
    Bytes emptyName = {0x00, 0x00};  // a count byte of 0 and its pad byte

    struct Case {
        const char* name;
        Bytes file;
        double rate;
        std::vector<float> left;
    };
    // The number of frames comes from the sound data: COMM says 999 in one row, but eight bytes at
    // four a frame give two. An offset of 4 in SSND is read past without effect; applied, it would
    // drop the first frame and leave only 0.25 on the left. Eight-bit samples are signed here,
    // unlike in WAV, so 0x00 is silence and 0x80 is -1. The compression code is accepted in either
    // case of letters, but sowt is refused.
    const Case cases[] = {
        {"16-bit stereo", form("AIFF", {comm16, sound16}), 44100, left16},
        {"sound before COMM", form("AIFF", {sound16, comm16}), 44100, left16},
        {"frame count that disagrees", form("AIFF", {chunk("COMM", commContent(2, 999, 16), true), sound16}), 44100,
         left16},
        {"offset not applied", form("AIFF", {comm16, chunk("SSND", ssndContent({0x80, 0, 0x40, 0, 0x20, 0, 0xE0, 0}, 4), true)}),
         44100, left16},
        {"8-bit", form("AIFF", {chunk("COMM", commContent(1, 3, 8), true), chunk("SSND", ssndContent({0x80, 0x7F, 0x00}), true)}),
         44100, {-1.0f, 127.0f / 128.0f, 0.0f}},
        {"24-bit", form("AIFF", {chunk("COMM", commContent(1, 2, 24), true),
                                 chunk("SSND", ssndContent({0x80, 0, 0, 0x7F, 0xFF, 0xFF}), true)}),
         44100, {-1.0f, 8388607.0f / 8388608.0f}},
        {"32-bit", form("AIFF", {chunk("COMM", commContent(1, 1, 32), true), chunk("SSND", ssndContent({0xC0, 0, 0, 0}), true)}),
         44100, {-0.5f}},
        {"AIFC fl32 in lower case, empty name", form("AIFC", {chunk("COMM", commContent(1, 1, 32, kRate44100, "fl32", emptyName), true),
                                                              chunk("SSND", ssndContent(lowerFl32), true)}),
         44100, {0.25f}},
        {"AIFC FL64", form("AIFC", {chunk("COMM", commContent(1, 1, 64, kRate44100, "FL64"), true),
                                    chunk("SSND", ssndContent({0xBF, 0xE0, 0, 0, 0, 0, 0, 0}), true)}),
         44100, {-0.5f}},
        {"AIFC NONE 16-bit", form("AIFC", {chunk("COMM", commContent(2, 2, 16, kRate44100, "NONE", emptyName), true), sound16}),
         44100, left16},
        {"AIFC sowt", form("AIFC", {chunk("COMM", commContent(2, 2, 16, kRate44100, "sowt", emptyName), true), sound16}), 0, {}},
        {"three channels", form("AIFF", {chunk("COMM", commContent(3, 1, 16), true), sound16}), 0, {}},
        {"no COMM", form("AIFF", {sound16}), 0, {}},
        {"no SSND", form("AIFF", {comm16}), 0, {}},
        {"rate 0", form("AIFF", {chunk("COMM", commContent(2, 2, 16, Bytes(10, 0)), true), sound16}), 0, {}},
        {"40-bit samples", form("AIFF", {chunk("COMM", commContent(1, 1, 40), true), sound16}), 0, {}},
        {"4-bit samples", form("AIFF", {chunk("COMM", commContent(1, 1, 4), true), sound16}), 0, {}},
        {"12-bit samples in two bytes", form("AIFF", {chunk("COMM", commContent(2, 2, 12), true), sound16}), 44100, left16},
        {"rate with the 0x7FFF exponent",
         form("AIFF", {chunk("COMM", commContent(2, 2, 16, {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}), true), sound16}), 1.8e300,
         left16},
        {"not AIFF", form("WAVE", {comm16, sound16}), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeAiff(c.file);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_TRUE(d.guardsZero);
        // As in the WAV table, the samples are compared only where the file is accepted.
        if (c.rate != 0) {
            EXPECT_EQ(d.left, c.left);
        }
    }
}

TEST(AiffBytes, SoundTheFileEndsInsideKeepsTheWholeFramesThere) {
    // Two claims go beyond the file: 100 frames in COMM and almost 4 GiB in SSND. The five sound
    // bytes that are there make two mono frames, 0x4000 for 0.5 and 0x2000 for 0.25.
    Bytes file = form("AIFF", {chunk("COMM", commContent(1, 100, 16), true),
                               chunk("SSND", ssndContent({0x40, 0, 0x20, 0, 0x10}), true, 0xFFFFFFF0)});
    file.pop_back();  // the file ends after the fifth byte: half a frame, which is dropped
    largestAllocation = 0;
    const Decoded d = decodeAiff(file);
    EXPECT_EQ(d.rate, 44100.0);
    EXPECT_EQ(d.left, (std::vector<float>{0.5f, 0.25f}));
    // An array for the 100 declared frames would take at least 400 bytes, so this limit also shows
    // that the frame count in COMM was not used for the size.
    EXPECT_LT(largestAllocation, 200u);
}

}  // namespace
