/*
 * Stores a buffer under a path in one open, write and commit sequence, and separately tests a
 * destination beforehand against the path check, the file-size limit and the free disk space.
 */
#include "tools/plughost/WholeFile.h"

#include <filesystem>

#include "platform/OutputFile.h"

namespace plughost {

bool writeWholeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    platform::OutputFile file;
    // The chain stops at the first step that fails, so commit is reached only after the whole
    // buffer was written.
    return file.open(path, error) && file.write(data, size, error) && file.commit(error);
}

bool checkOutputPlace(const std::string& path, std::uint64_t bytes, std::string& error) {
    if (!platform::checkOutputPath(path, error)) return false;
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    // A device or a pipe takes what it takes; only files have limits to check.
    if (bytes == 0 || (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))) return true;
    const std::string size = std::to_string(bytes) + " bytes";
    const std::int64_t limit = platform::fileSizeLimit();
    if (limit >= 0 && bytes > static_cast<std::uint64_t>(limit)) {
        error = "cannot write " + path + ": it takes " + size + ", more than the file-size limit of " +
                std::to_string(limit) + " bytes";
        return false;
    }
    // A bare name such as out.wav has an empty parent path, so the path is made absolute before
    // its folder is taken.
    std::filesystem::path folder = std::filesystem::absolute(path, failed).parent_path();
    const std::filesystem::space_info space = std::filesystem::space(folder, failed);
    // When the free space cannot be read, the check passes instead of refusing the path.
    if (!failed && space.available < bytes) {
        error = "cannot write " + path + ": it takes " + size + ", and the disk holding it has " +
                std::to_string(space.available) + " bytes free";
        return false;
    }
    return true;
}

}  // namespace plughost
