// Every file plughost writes goes through platform::OutputFile, so that it is whole under its name or
// not there at all, and a failure says which file and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

// False with "cannot write PATH: reason" in error; the target is then as it was.
bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error);
inline bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    return writeWholeFile(path, bytes.data(), bytes.size(), error);
}

// Before work that takes long, whether its output can go to path: the folder takes a new file, an
// existing one may be replaced, and a file of bytes (0 when not known yet) fits under the file-size
// limit and into the disk's free space. False with the reason in error.
bool checkOutputPlace(const std::string& path, std::uint64_t bytes, std::string& error);

}  // namespace plughost
