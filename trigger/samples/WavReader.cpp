#include <cstdio>
#include <cstring>

#include "trigger/samples/SampleDecoding.h"
#include "trigger/samples/SampleFile.h"
#include "trigger/samples/SampleReaders.h"

namespace {

bool readLE(SampleFile& file, int bytes, std::uint32_t& value) {
    unsigned char b[4] = {};
    if (file.read(b, bytes) != bytes) return false;
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

struct WavFormat {
    std::uint32_t tag = 0;
    std::uint32_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bits = 0;
};

// The fields in their order whatever the declared size; false when the file ends inside them.
bool readFormat(SampleFile& file, WavFormat& format, std::int64_t& consumed) {
    std::uint32_t byteRate, blockAlign;
    if (!readLE(file, 2, format.tag) || !readLE(file, 2, format.channels) || !readLE(file, 4, format.rate) ||
        !readLE(file, 4, byteRate) || !readLE(file, 2, blockAlign) || !readLE(file, 2, format.bits))
        return false;
    consumed = 16;
    if (format.tag != 0xFFFE) return true;
    std::uint32_t extensionSize;
    if (!readLE(file, 2, extensionSize)) return false;
    consumed = 18;
    if (extensionSize != 22) return true;  // stays 0xFFFE, which is refused
    std::uint32_t validBits, channelMask, subFormat;
    if (!readLE(file, 2, validBits) || !readLE(file, 4, channelMask) || !readLE(file, 2, subFormat)) return false;
    format.tag = subFormat;
    consumed = 26;
    return true;
}

// Integer widths of 8 bits or more round up to whole bytes, as a container holds a sample of fewer
// bits left-justified (so 12-bit samples are not read as pairs of bytes); floats take exactly 32 or
// 64 bits. Fewer than 8 bits has no conversion and fails.
bool wavEncoding(const WavFormat& format, SampleEncoding& encoding) {
    if (format.bits < 8) return false;
    const std::uint32_t width = (format.bits + 7) / 8;
    switch (width) {
        case 1: encoding = SampleEncoding::unsigned8; return true;
        case 2: encoding = SampleEncoding::int16LE; return true;
        case 3: encoding = SampleEncoding::int24LE; return true;
        case 4:
            if (format.tag == 3 && format.bits != 32) return false;
            encoding = format.tag == 3 ? SampleEncoding::float32LE : SampleEncoding::int32LE;
            return true;
        case 8:
            if (format.bits != 64) return false;
            encoding = SampleEncoding::float64LE;
            return true;
        default: return false;
    }
}

}  // namespace

double readWav(SampleFile& file, const char* path, int32& frameCount, float*& left, float*& right) {
    char tooLarge[400];
    std::snprintf(tooLarge, sizeof tooLarge, "[Morvane Drumlet2] The file %s is too large to be loaded.",
                  path ? path : "");
    char tag[4];
    std::uint32_t riffSize;
    if (file.read(tag, 4) != 4 || std::memcmp(tag, "RIFF", 4) != 0) return 0.0;
    if (!readLE(file, 4, riffSize)) return 0.0;
    if (file.read(tag, 4) != 4 || std::memcmp(tag, "WAVE", 4) != 0) return 0.0;

    WavFormat format;
    bool haveFormat = false;
    std::unique_ptr<unsigned char[]> data;
    std::int64_t dataBytes = 0;

    for (;;) {
        char id[4];
        std::uint32_t size;
        if (file.read(id, 4) != 4 || !readLE(file, 4, size)) break;
        const std::int64_t padded = std::int64_t(size) + (size & 1);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            std::int64_t consumed = 0;
            haveFormat = readFormat(file, format, consumed);
            if (!haveFormat) break;
            if (padded > consumed && !file.skip(padded - consumed)) break;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // Never more than the file still holds, whatever the size field says.
            const std::int64_t wanted = padded < file.remaining() ? padded : file.remaining();
            data = allocateSampleBlock(wanted, tooLarge);
            if (!data) return 0.0;
            const int32 got = file.read(data.get(), static_cast<int32>(wanted));
            // A chunk the file ends inside keeps the whole frames that are there.
            dataBytes = got < std::int64_t(size) ? got : std::int64_t(size);
            if (got < padded) break;
        } else if (!file.skip(padded)) {
            break;
        }
    }
    file.close();

    SampleEncoding encoding{};
    const bool usable = haveFormat && (format.tag == 1 || format.tag == 3) &&
                        (format.channels == 1 || format.channels == 2) && data && format.rate != 0 &&
                        wavEncoding(format, encoding);
    bool decoded = false;
    if (usable)
        decoded = decodeSampleBlock(data.get(), dataBytes, static_cast<int>(format.channels), encoding, tooLarge, frameCount,
                                    left, right);
    return decoded ? static_cast<double>(format.rate) : 0.0;
}

double readWavFile(const char* path, int32& frameCount, float*& left, float*& right) {
    SampleFile file;
    if (!file.open(path)) return 0.0;
    return readWav(file, path, frameCount, left, right);
}
