/*
 * Reads forward through a disk file or a block of memory, with one position and length for both,
 * so that callers need not know which it is. A non-null memory selects the block. Reads stop at
 * the end and return the smaller count.
 */
#include "trigger/samples/SampleFile.h"

#include <cstring>

bool SampleFile::open(const char* path) {
    if (isOpen() || !file.open(path)) return false;
    length = file.length();
    position = 0;
    return true;
}

bool SampleFile::openMemory(const void* data, std::size_t size) {
    if (isOpen() || !data) return false;
    // Only the pointer is kept, so the bytes must stay valid until close.
    memory = static_cast<const unsigned char*>(data);
    length = static_cast<std::int64_t>(size);
    position = 0;
    return true;
}

int32 SampleFile::read(void* buffer, int32 n) {
    if (!isOpen() || n <= 0) return 0;
    const std::int64_t left = remaining();
    const int32 wanted = left < n ? static_cast<int32>(left > 0 ? left : 0) : n;
    int32 got = 0;
    if (memory) {
        std::memcpy(buffer, memory + position, static_cast<std::size_t>(wanted));
        got = wanted;
    } else {
        got = file.read(buffer, wanted);
    }
    position += got;
    return got;
}

int32 SampleFile::readReversed(void* buffer, int32 n) {
    if (!isOpen() || n <= 0) return 0;
    unsigned char bytes[16];
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int32 total = 0;
    while (total < n) {
        const int32 part = n - total < 16 ? n - total : 16;
        const int32 got = read(bytes, part);
        // For n = 20, the first 16 bytes fill out[19] down to out[4] and the last four out[3] to
        // out[0].
        for (int32 k = 0; k < got; ++k) out[n - 1 - (total + k)] = bytes[k];
        total += got;
        if (got < part) break;
    }
    return total;
}

void SampleFile::close() {
    file.close();
    memory = nullptr;
    length = 0;
    position = 0;
}

bool SampleFile::skip(std::int64_t n) {
    if (!isOpen() || n < 0) return false;
    if (n > remaining()) {
        // Left at the end, so that later reads return 0.
        position = length;
        if (!memory) file.seek(length);
        return false;
    }
    position += n;
    if (!memory && !file.seek(position)) return false;
    return true;
}
