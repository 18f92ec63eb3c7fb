#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/OutputFile.h"

namespace platform {

namespace {

bool fail(std::string& error, const std::string& path, int code) {
    error = "cannot write " + path + ": " + std::strerror(code);
    return false;
}

// A write past the file-size limit then fails with EFBIG, which is reported, instead of the signal
// ending the program with a cut file behind.
void ignoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

// Writing through a symbolic link writes the file it names: that file is replaced, the link stays.
std::string resolved(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;  // a link to nothing, or to a pipe's pseudo name: written as given
    std::string file(real);
    std::free(real);
    return file;
}

// Beside the target, named after it so that one left by a power cut says what it was; a name too
// long for that gets a short one in the same folder.
std::string temporaryName(const std::string& file, unsigned attempt, bool shortName) {
    const std::string suffix = ".part-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    if (!shortName) return file + suffix;
    const std::size_t slash = file.rfind('/');
    return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "plughost" + suffix;
}

}  // namespace

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    ignoreFileSizeSignal();
    const std::string file = resolved(path);
    struct stat info;
    const bool exists = stat(file.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return fail(error, path, EISDIR);
    if (exists && !S_ISREG(info.st_mode)) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail(error, path, errno);
        name = path;
        target = file;
        handle = fd;
        return true;
    }
    // A file its owner made read-only stays, as a plain write would have left it.
    if (exists && access(file.c_str(), W_OK) != 0) return fail(error, path, errno);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string part = temporaryName(file, attempt, false);
        int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == ENAMETOOLONG) {
            part = temporaryName(file, attempt, true);
            fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        }
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return fail(error, path, errno);
        // The replaced file's permissions stay with its name.
        if (exists) fchmod(fd, info.st_mode & 0777);
        name = path;
        target = file;
        temporary = part;
        handle = fd;
        return true;
    }
    return fail(error, path, EEXIST);
}

bool OutputFile::write(const void* data, std::size_t size, std::string& error) {
    if (handle < 0) return fail(error, name, EBADF);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(handle), bytes, std::min<std::size_t>(size, std::size_t{1} << 30));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int code = written < 0 ? errno : EIO;
            discard();
            return fail(error, name, code);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (handle < 0) return fail(error, name, EBADF);
    const int fd = static_cast<int>(handle);
    // On the disk before it takes the name, so that a crash cannot leave the name on a cut file.
    if (!temporary.empty() && fsync(fd) != 0) {
        const int code = errno;
        discard();
        return fail(error, name, code);
    }
    handle = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int code = errno;
        discard();
        return fail(error, name, code);
    }
    if (!temporary.empty() && std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        discard();
        return fail(error, name, code);
    }
    temporary.clear();
    return true;
}

void OutputFile::discard() {
    if (handle >= 0) ::close(static_cast<int>(handle));
    handle = -1;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}

bool checkOutputPath(const std::string& path, std::string& error) {
    struct stat info;
    if (stat(resolved(path).c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(error, path, EISDIR);
        if (!S_ISREG(info.st_mode)) return true;
    }
    OutputFile probe;
    return probe.open(path, error);
}

std::int64_t fileSizeLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<std::int64_t>(limit.rlim_cur);
}

}  // namespace platform
