/*
 * Reads a disk file through a Win32 HANDLE kept as an integer in handle. An object holds one file
 * at a time, and open refuses until close has reset it.
 */
#include <windows.h>

#include "platform/File.h"

namespace platform {

bool File::open(const char* path) {
    if (isOpen() || !path) return false;
    // Sharing for reading only means the open fails while another program has the file open for
    // writing.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Only files on disk: a pipe or a device could block or never end.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    fileLength = static_cast<std::int64_t>(size.QuadPart);
    return true;
}

void File::close() {
    if (isOpen()) CloseHandle(reinterpret_cast<HANDLE>(handle));
    handle = kNoHandle;
    fileLength = 0;
}

std::int32_t File::read(void* buffer, std::int32_t n) {
    if (!isOpen() || n <= 0) return 0;
    char* out = static_cast<char*>(buffer);
    std::int32_t total = 0;
    while (total < n) {
        DWORD got = 0;
        // ReadFile reports the end of the file as success with got at 0, so that is tested beside
        // failure; bytes from earlier turns still count.
        if (!ReadFile(reinterpret_cast<HANDLE>(handle), out + total, static_cast<DWORD>(n - total), &got, nullptr) ||
            got == 0)
            break;
        total += static_cast<std::int32_t>(got);
    }
    return total;
}

bool File::seek(std::int64_t position) {
    if (!isOpen() || position < 0) return false;
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(reinterpret_cast<HANDLE>(handle), to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace platform
