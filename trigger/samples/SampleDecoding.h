// What both readers share: the sample encodings, the limits on a sound-data block, and the
// conversion of a block into channel arrays.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Types.h"

enum class SampleEncoding {
    unsigned8,
    signed8,
    int16LE,
    int24LE,
    int32LE,
    float32LE,
    float64LE,
    int16BE,
    int24BE,
    int32BE,
    float32BE,
    float64BE,
};

int sampleWidth(SampleEncoding encoding);

// Sound data of this many bytes or more is never loaded (and a frame count must fit an int32).
constexpr std::int64_t kMaxSampleBlock = std::int64_t(1) << 31;

// Allocates a block for a chunk's content, or writes the debug message and returns null.
std::unique_ptr<unsigned char[]> allocateSampleBlock(std::int64_t bytes, const char* tooLargeMessage);

// Converts the whole frames of a block into new channel arrays. False (with the debug message
// written, nothing delivered) when the arrays cannot be allocated.
bool decodeSampleBlock(const unsigned char* data, std::int64_t dataBytes, int channels, SampleEncoding encoding,
                       const char* tooLargeMessage, int32& frameCount, float*& left, float*& right);
