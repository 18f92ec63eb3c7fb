/*
 * Turns an AIFF or AIFF-C file into one or two float arrays and returns its sample rate, with 0.0
 * for failure. One pass over the chunks keeps the fields of COMM and the raw bytes of SSND, in
 * whichever order they come. Decoding waits until the pass is over and the file is closed, because
 * the sound bytes cannot be split into samples without the width and channel count from COMM.
 */
#include <cmath>
#include <cstring>

#include "trigger/samples/SampleDecoding.h"
#include "trigger/samples/SampleFile.h"
#include "trigger/samples/SampleReaders.h"

namespace {

const char* const kTooLarge = "[Morvane Drumlet2] The file is too large to be loaded.";

// Reversing the bytes into a zeroed value gives the number for widths up to 4: the two bytes 00 2C
// are stored as 2C 00, and value is 44. A larger width would write past value.
bool readBE(SampleFile& file, int32 bytes, std::uint32_t& value) {
    value = 0;
    return file.readReversed(&value, bytes) == bytes;  // every target is little-endian
}

struct AiffCommon {
    std::uint32_t channels = 0;
    std::uint32_t frames = 0;
    std::uint32_t sampleSize = 0;
    unsigned char rate[10] = {};
    // Stays NONE for a plain AIFF, which has no such field, so its samples are taken as integers.
    char compression[4] = {'N', 'O', 'N', 'E'};
};

bool readCommon(SampleFile& file, bool aifc, AiffCommon& common, std::int64_t& consumed) {
    if (!readBE(file, 2, common.channels) || !readBE(file, 4, common.frames) || !readBE(file, 2, common.sampleSize) ||
        file.read(common.rate, 10) != 10)
        return false;
    // 2 + 4 + 2 + 10 bytes. The caller skips the rest of the chunk by this count, so it must match
    // what was read.
    consumed = 18;
    if (!aifc) return true;
    if (file.read(common.compression, 4) != 4) return false;
    // Folded so that fl32 and FL32 both match in aiffEncoding.
    for (char& c : common.compression)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    consumed = 22;
    return true;
}

// Integer widths of 8 bits or more round up, as AIFF stores a sample of fewer bits left-justified in
// whole bytes (so 12-bit samples are not read as pairs of bytes); fewer than 8 bits fails.
bool aiffEncoding(const AiffCommon& common, SampleEncoding& encoding) {
    if (std::memcmp(common.compression, "FL32", 4) == 0) {
        encoding = SampleEncoding::float32BE;
        return true;
    }
    if (std::memcmp(common.compression, "FL64", 4) == 0) {
        encoding = SampleEncoding::float64BE;
        return true;
    }
    if (std::memcmp(common.compression, "NONE", 4) != 0) return false;
    if (common.sampleSize < 8) return false;
    // 12 bits give 19 / 8 = 2 bytes, 20 bits give 27 / 8 = 3.
    switch ((common.sampleSize + 7) / 8) {
        case 1: encoding = SampleEncoding::signed8; return true;
        case 2: encoding = SampleEncoding::int16BE; return true;
        case 3: encoding = SampleEncoding::int24BE; return true;
        case 4: encoding = SampleEncoding::int32BE; return true;
        case 8:
            // 57 to 63 bits also round up to 8 bytes, but only 64 is accepted, and read as a
            // double.
            if (common.sampleSize != 64) return false;
            encoding = SampleEncoding::float64BE;
            return true;
        default: return false;
    }
}

}  // namespace

// The 80-bit number has a sign bit, a 15-bit exponent biased by 16383 and a 64-bit mantissa whose
// top bit is the whole one. For 40 0E AC 44 and six zero bytes, the exponent is 16398 and hi is
// 44100 * 65536; scaling by 2^(16398 - 16383 - 31) = 2^-16 gives 44100.
double extendedToDouble(const unsigned char b[10]) {
    const int exponent = (b[0] & 0x7F) << 8 | b[1];
    const std::uint32_t hi = std::uint32_t(b[2]) << 24 | std::uint32_t(b[3]) << 16 | std::uint32_t(b[4]) << 8 | b[5];
    const std::uint32_t lo = std::uint32_t(b[6]) << 24 | std::uint32_t(b[7]) << 16 | std::uint32_t(b[8]) << 8 | b[9];
    double value;
    if (exponent == 0 && hi == 0 && lo == 0)
        value = 0.0;
    else if (exponent == 0x7FFF)
        value = 1.8e300;
    else
        value = std::ldexp(static_cast<double>(hi), exponent - 16383 - 31) +
                std::ldexp(static_cast<double>(lo), exponent - 16383 - 63);
    return (b[0] & 0x80) ? -value : value;
}

// The output parameters are written only on success.
double readAiff(SampleFile& file, int32& frameCount, float*& left, float*& right) {
    char tag[4];
    std::uint32_t formSize;
    if (file.read(tag, 4) != 4 || std::memcmp(tag, "FORM", 4) != 0) return 0.0;
    if (!readBE(file, 4, formSize)) return 0.0;
    if (file.read(tag, 4) != 4) return 0.0;
    const bool aifc = std::memcmp(tag, "AIFC", 4) == 0;
    if (!aifc && std::memcmp(tag, "AIFF", 4) != 0) return 0.0;

    AiffCommon common;
    bool haveCommon = false;
    std::unique_ptr<unsigned char[]> sound;
    std::int64_t soundBytes = 0;

    for (;;) {
        char id[4];
        std::uint32_t size;
        if (file.read(id, 4) != 4 || !readBE(file, 4, size)) break;
        // Chunks take an even number of bytes, and size leaves out the pad byte. The sum is 64-bit
        // so that the largest size cannot wrap to 0.
        const std::int64_t padded = std::int64_t(size) + (size & 1);
        if (std::memcmp(id, "COMM", 4) == 0) {
            std::int64_t consumed = 0;
            haveCommon = readCommon(file, aifc, common, consumed);
            if (!haveCommon) break;
            if (padded > consumed && !file.skip(padded - consumed)) break;
        } else if (std::memcmp(id, "SSND", 4) == 0) {
            std::uint32_t offset, blockSize;  // neither is applied
            if (!readBE(file, 4, offset) || !readBE(file, 4, blockSize)) break;
            // Freed before the next allocation, so two blocks are never held at once; a later SSND
            // replaces an earlier one.
            sound.reset();
            const std::int64_t length = padded > 8 ? padded - 8 : 0;
            // Never more than the file still holds, whatever the size field says.
            const std::int64_t wanted = length < file.remaining() ? length : file.remaining();
            sound = allocateSampleBlock(wanted, kTooLarge);
            if (!sound) return 0.0;
            // The cast cannot cut the count, as allocateSampleBlock refuses 2^31 bytes or more.
            const int32 got = file.read(sound.get(), static_cast<int32>(wanted));
            // A chunk the file ends inside keeps the whole frames that are there.
            const std::int64_t declared = size > 8 ? std::int64_t(size) - 8 : 0;
            // Leaves the pad byte out: for size 1001, 994 bytes are read and 993 count as sound.
            soundBytes = got < declared ? got : declared;
            if (got < length) break;
        } else if (!file.skip(padded)) {
            break;
        }
    }
    file.close();

    SampleEncoding encoding{};
    const double rate = extendedToDouble(common.rate);
    // A rate of 0 is refused because 0.0 is how this function reports failure.
    const bool usable = haveCommon && (common.channels == 1 || common.channels == 2) && sound && rate != 0.0 &&
                        aiffEncoding(common, encoding);
    bool decoded = false;
    if (usable)
        decoded = decodeSampleBlock(sound.get(), soundBytes, static_cast<int>(common.channels), encoding, kTooLarge,
                                    frameCount, left, right);
    return decoded ? rate : 0.0;
}

double readAiffFile(const char* path, int32& frameCount, float*& left, float*& right) {
    SampleFile file;
    if (!file.open(path)) return 0.0;
    return readAiff(file, frameCount, left, right);
}
