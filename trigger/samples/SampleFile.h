// The read-only file both sample readers work through. Besides a file on disk it can read bytes
// held in memory, which the tests and the fuzz targets use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Types.h"
#include "platform/File.h"

class SampleFile {
public:
    SampleFile() = default;
    ~SampleFile() { close(); }
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;

    // False when a file is already open or this one cannot be opened for reading.
    bool open(const char* path);
    // Reads from size bytes at data, which must outlive the reading.
    bool openMemory(const void* data, std::size_t size);
    // Up to n bytes; the number read, 0 when nothing is open.
    int32 read(void* buffer, int32 n);
    // n bytes stored from the last position of the buffer back to the first, so that a big-endian
    // field lands as a native little-endian integer; the number of bytes read.
    int32 readReversed(void* buffer, int32 n);
    void close();

    bool isOpen() const { return file.isOpen() || memory != nullptr; }
    // Bytes left between the read position and the end; what a declared size is checked against.
    std::int64_t remaining() const { return length - position; }
    // Moves n bytes on; false when the file ends first, the position then being the end.
    bool skip(std::int64_t n);

private:
    platform::File file;
    const unsigned char* memory = nullptr;
    std::int64_t length = 0;
    std::int64_t position = 0;
};
