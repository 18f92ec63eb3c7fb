// A file that appears under its name only once it is whole: written into a temporary file beside the
// target and renamed onto it when every write and the close have succeeded, so that a full disk, a
// file-size limit or a crash leaves the target as it was (or absent) rather than cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class OutputFile {
public:
    OutputFile() = default;
    // Removes the temporary file when the output was not committed.
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts the output to path. A device or pipe (such as /dev/stdout) has no folder to rename
    // within and is written in place; a folder, or a file the user may not write, is refused. Every
    // failure gives "cannot write PATH: reason" in error.
    bool open(const std::string& path, std::string& error);
    bool write(const void* data, std::size_t size, std::string& error);
    // Puts the whole file on the disk and under its name; false (with the temporary removed) otherwise.
    bool commit(std::string& error);
    // Drops what was written; the target stays as it was.
    void discard();

private:
    std::string name;       // as the caller gave it, for messages
    std::string target;     // the file written: a symbolic link is followed, so that the link stays
    std::string temporary;  // empty when written in place
    std::intptr_t handle = -1;
};

// Whether open(path) could start there: the folder takes a new file and an existing file may be
// replaced. Devices and pipes are not opened (a pipe would wait for its reader) and pass. False
// with the reason in error.
bool checkOutputPath(const std::string& path, std::string& error);

// The largest file this process may write (a resource limit); -1 when there is none.
std::int64_t fileSizeLimit();

}  // namespace platform
