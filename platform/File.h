// A file opened for reading only, which other programs may read at the same time.
#pragma once

#include <cstdint>

namespace platform {

class File {
public:
    File() = default;
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing regular file. Devices, pipes and folders are refused, so that a path taken
    // from a project file can neither block the caller nor stream without end.
    bool open(const char* path);
    void close();
    bool isOpen() const { return handle != kNoHandle; }

    // Reads up to n bytes at the current position; the count read, 0 at the end or on an error.
    std::int32_t read(void* buffer, std::int32_t n);
    // Moves to an absolute position; false on an error.
    bool seek(std::int64_t position);
    // The length the file had when it was opened.
    std::int64_t length() const { return fileLength; }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle = kNoHandle;
    std::int64_t fileLength = 0;
};

}  // namespace platform
