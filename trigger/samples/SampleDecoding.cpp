/*
 * Converts a block of raw sample bytes into float arrays, one for each channel. A reader gets its
 * block from allocateSampleBlock, fills it and passes it to decodeSampleBlock. The encoding is
 * chosen once, in decodeAll, which picks a template instance, so the loops over the frames contain
 * no switch. Integer samples are scaled so that the lowest value becomes -1.0, while
 * floating-point samples are not scaled or clamped. The arrays delivered begin with a zero, so
 * frame i stands at index i + 1, and three more zeros follow the last frame.
 */
#include "trigger/samples/SampleDecoding.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/DebugOutput.h"

namespace {

// Built from single bytes, so the address needs no alignment. Each byte is widened before its
// shift, since 128 or more shifted by 24 would not fit an int.
inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
}
inline std::uint64_t le64(const unsigned char* p) { return std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32; }
inline std::uint64_t be64(const unsigned char* p) { return std::uint64_t(be32(p + 4)) | std::uint64_t(be32(p)) << 32; }

// The bytes read here must agree with the width given in decodeAll and with sampleWidth; a new
// encoding needs its place in all three, as the last branch takes whatever is not named above it.
template <SampleEncoding E>
inline float decodeOne(const unsigned char* p) {
    if constexpr (E == SampleEncoding::unsigned8) {
        // 128 is silence: 0 becomes -1.0, 128 becomes 0.0 and 255 becomes 127 / 128.
        return static_cast<float>(int(p[0]) - 128) * (1.0f / 128.0f);
    } else if constexpr (E == SampleEncoding::signed8) {
        return static_cast<float>(static_cast<std::int8_t>(p[0])) * (1.0f / 128.0f);
    } else if constexpr (E == SampleEncoding::int16LE) {
        // The narrowing brings in the sign: bytes 00 80 combine to 32768, which becomes -32768 and
        // then -1.0.
        return static_cast<float>(static_cast<std::int16_t>(p[0] | p[1] << 8)) * (1.0f / 32768.0f);
    } else if constexpr (E == SampleEncoding::int16BE) {
        return static_cast<float>(static_cast<std::int16_t>(p[1] | p[0] << 8)) * (1.0f / 32768.0f);
    } else if constexpr (E == SampleEncoding::int24LE) {
        // Built in the top three bytes so the sign comes from the third byte.
        const std::int32_t s = static_cast<std::int32_t>(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 |
                                                         std::uint32_t(p[2]) << 24) >> 8;
        return static_cast<float>(s) * (1.0f / 8388608.0f);
    } else if constexpr (E == SampleEncoding::int24BE) {
        // Here the first byte goes on top: FF FF FE makes -512, and the shift down by 8 keeps the
        // sign and leaves -2.
        const std::int32_t s = static_cast<std::int32_t>(std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 |
                                                         std::uint32_t(p[0]) << 24) >> 8;
        return static_cast<float>(s) * (1.0f / 8388608.0f);
    } else if constexpr (E == SampleEncoding::int32LE || E == SampleEncoding::int32BE) {
        const std::uint32_t u = E == SampleEncoding::int32LE ? le32(p) : be32(p);
        // A double holds every int32 exactly, so rounding happens only in the cast to float, where
        // 2147483647 comes out as 1.0.
        return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(u)) / 2147483648.0);
    } else if constexpr (E == SampleEncoding::float32LE || E == SampleEncoding::float32BE) {
        const std::uint32_t u = E == SampleEncoding::float32LE ? le32(p) : be32(p);
        float value;
        // Copies the bit pattern; a pointer cast would break the aliasing rules.
        std::memcpy(&value, &u, 4);
        return value;
    } else {
        const std::uint64_t u = E == SampleEncoding::float64LE ? le64(p) : be64(p);
        double value;
        std::memcpy(&value, &u, 8);
        return static_cast<float>(value);
    }
}

// The block has just been filled front to back, so its end is the part most likely still in the
// cache: the frames are converted from the last to the first, which also leaves the start of the
// arrays in the cache for the overview that follows. None of the three overlaps another.
template <SampleEncoding E, int Width>
void decodeFrames(const unsigned char* __restrict data, std::int64_t frames, float* __restrict left,
                  float* __restrict right) {
    if (!right) {
        // The index has to be signed: with no frames it starts at -1 and the loop is not entered.
        for (std::int64_t i = frames - 1; i >= 0; --i) left[i] = decodeOne<E>(data + i * Width);
        return;
    }
    for (std::int64_t i = frames - 1; i >= 0; --i) {
        // Stereo samples alternate, left first. With 16-bit samples, frame 3 has its left sample
        // at byte 12 and its right one at byte 14.
        left[i] = decodeOne<E>(data + i * 2 * Width);
        right[i] = decodeOne<E>(data + i * 2 * Width + Width);
    }
}

// There is no default, so a compiler can warn about an encoding left out; its arrays would keep
// uninitialised content.
void decodeAll(SampleEncoding encoding, const unsigned char* data, std::int64_t frames, float* left, float* right) {
    switch (encoding) {
        case SampleEncoding::unsigned8: decodeFrames<SampleEncoding::unsigned8, 1>(data, frames, left, right); break;
        case SampleEncoding::signed8: decodeFrames<SampleEncoding::signed8, 1>(data, frames, left, right); break;
        case SampleEncoding::int16LE: decodeFrames<SampleEncoding::int16LE, 2>(data, frames, left, right); break;
        case SampleEncoding::int24LE: decodeFrames<SampleEncoding::int24LE, 3>(data, frames, left, right); break;
        case SampleEncoding::int32LE: decodeFrames<SampleEncoding::int32LE, 4>(data, frames, left, right); break;
        case SampleEncoding::float32LE: decodeFrames<SampleEncoding::float32LE, 4>(data, frames, left, right); break;
        case SampleEncoding::float64LE: decodeFrames<SampleEncoding::float64LE, 8>(data, frames, left, right); break;
        case SampleEncoding::int16BE: decodeFrames<SampleEncoding::int16BE, 2>(data, frames, left, right); break;
        case SampleEncoding::int24BE: decodeFrames<SampleEncoding::int24BE, 3>(data, frames, left, right); break;
        case SampleEncoding::int32BE: decodeFrames<SampleEncoding::int32BE, 4>(data, frames, left, right); break;
        case SampleEncoding::float32BE: decodeFrames<SampleEncoding::float32BE, 4>(data, frames, left, right); break;
        case SampleEncoding::float64BE: decodeFrames<SampleEncoding::float64BE, 8>(data, frames, left, right); break;
    }
}

// For 3 frames this allocates 7 floats and clears 0, 4, 5 and 6. Elements 1 to 3 stay
// uninitialised until decodeAll fills them.
std::unique_ptr<float[]> allocateChannel(std::int64_t frames) {
    // Keeps the byte size, the four extra floats included, from overflowing size_t. A negative
    // count turns into a huge one and is refused too.
    if (static_cast<std::uint64_t>(frames) > SIZE_MAX / sizeof(float) - 4) return nullptr;
    std::unique_ptr<float[]> channel(new (std::nothrow) float[static_cast<std::size_t>(frames) + 4]);
    if (!channel) return nullptr;
    channel[0] = 0.0f;
    channel[frames + 1] = 0.0f;
    channel[frames + 2] = 0.0f;
    channel[frames + 3] = 0.0f;
    return channel;
}

}  // namespace

int sampleWidth(SampleEncoding encoding) {
    switch (encoding) {
        case SampleEncoding::unsigned8:
        case SampleEncoding::signed8: return 1;
        case SampleEncoding::int16LE:
        case SampleEncoding::int16BE: return 2;
        case SampleEncoding::int24LE:
        case SampleEncoding::int24BE: return 3;
        case SampleEncoding::int32LE:
        case SampleEncoding::int32BE:
        case SampleEncoding::float32LE:
        case SampleEncoding::float32BE: return 4;
        default: return 8;
    }
}

// A size out of range and a failed allocation end alike, with the message and null. The limit also
// keeps every accepted size within an int32.
std::unique_ptr<unsigned char[]> allocateSampleBlock(std::int64_t bytes, const char* tooLargeMessage) {
    std::unique_ptr<unsigned char[]> block;
    if (bytes >= 0 && bytes < kMaxSampleBlock)
        // One spare byte so that an empty chunk still gets a block of its own.
        block.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes) + 1]);
    if (!block) platform::debugOutput(tooLargeMessage);
    return block;
}

bool decodeSampleBlock(const unsigned char* data, std::int64_t dataBytes, int channels, SampleEncoding encoding,
                       const char* tooLargeMessage, int32& frameCount, float*& left, float*& right) {
    // The division drops an incomplete last frame: 1003 bytes of 16-bit stereo give 250 frames and
    // leave 3 bytes over. channels must be 1 or 2, as 0 would divide by zero. No frames at all
    // still succeeds, with arrays of four zeros.
    const std::int64_t frames = dataBytes / (sampleWidth(encoding) * channels);
    std::unique_ptr<float[]> newLeft = allocateChannel(frames);
    std::unique_ptr<float[]> newRight = channels == 2 && newLeft ? allocateChannel(frames) : nullptr;
    if (!newLeft || (channels == 2 && !newRight)) {
        platform::debugOutput(tooLargeMessage);
        return false;
    }
    // Decoding starts one element in, behind the leading zero.
    decodeAll(encoding, data, frames, newLeft.get() + 1, newRight ? newRight.get() + 1 : nullptr);
    frameCount = static_cast<int32>(frames);
    // The caller owns them from here.
    left = newLeft.release();
    // Null for mono. Both arrays come from new[] and need delete[].
    right = newRight.release();
    return true;
}
