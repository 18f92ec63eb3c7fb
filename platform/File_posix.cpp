/*
 * Reads a regular file through a descriptor kept in handle. The checks in open run on the opened
 * descriptor, not on the path again. After close the object can be opened anew.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/File.h"

namespace platform {

bool File::open(const char* path) {
    if (isOpen() || !path) return false;
    // Non-blocking so that opening a FIFO cannot hang; only regular files are kept.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Non-blocking mode was wanted only for the open itself; failing to clear it does not fail the
    // call.
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    handle = fd;
    fileLength = static_cast<std::int64_t>(info.st_size);
    return true;
}

void File::close() {
    if (isOpen()) ::close(static_cast<int>(handle));
    handle = kNoHandle;
    fileLength = 0;
}

std::int32_t File::read(void* buffer, std::int32_t n) {
    if (!isOpen() || n <= 0) return 0;
    char* out = static_cast<char*>(buffer);
    std::int32_t total = 0;
    while (total < n) {
        const ssize_t got = ::read(static_cast<int>(handle), out + total, static_cast<size_t>(n - total));
        if (got < 0 && errno == EINTR) continue;
        // An error after some bytes ends the loop like the end of the file, so the bytes already
        // read are still reported.
        if (got <= 0) break;
        total += static_cast<std::int32_t>(got);
    }
    return total;
}

bool File::seek(std::int64_t position) {
    if (!isOpen() || position < 0) return false;
    return lseek(static_cast<int>(handle), static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

}  // namespace platform
