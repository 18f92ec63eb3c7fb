#include "trigger/samples/FileSelection.h"

#include <cstring>

#include "platform/Directory.h"
#include "platform/FileDialog.h"

bool chooseSampleFile(const char* title, char* out) {
    if (!out) return false;
    return platform::openFileDialog(title, out, kMaxSamplePath + 1);
}

namespace {

// The files of a folder in listing order, skipping subfolders and names whose full path would not
// fit: those could never be loaded, so they are not offered. visit returns true to stop.
template <typename Visit>
bool forEachFile(const char* folder, std::size_t folderLength, Visit visit) {
    platform::DirectoryListing listing;
    if (!listing.open(folder)) return false;
    const char* name = nullptr;
    bool isFolder = false;
    int index = 0;
    while (listing.next(name, isFolder)) {
        if (isFolder || folderLength + std::strlen(name) > kMaxSamplePath) continue;
        if (visit(index, name)) break;
        ++index;
    }
    return true;
}

}  // namespace

void findNeighbourFile(const char* path, char* out, bool forward) {
    if (!out) return;
    if (!path) {
        out[0] = 0;
        return;
    }
    char given[kMaxSamplePath + 1];
    const std::size_t pathLength = std::strlen(path);
    if (pathLength > kMaxSamplePath) {
        out[0] = 0;
        return;
    }
    std::memcpy(given, path, pathLength + 1);  // out may be path
    const char* lastSeparator = std::strrchr(given, platform::kPathSeparator);
    // A bare file name has no folder to look in.
    if (!lastSeparator) {
        out[0] = 0;
        return;
    }
    char folder[kMaxSamplePath + 1];
    const std::size_t folderLength = static_cast<std::size_t>(lastSeparator - given) + 1;
    std::memcpy(folder, given, folderLength);
    folder[folderLength] = 0;
    const char* givenName = given + folderLength;

    int found = -1;
    int count = 0;
    const bool listed = forEachFile(folder, folderLength, [&](int index, const char* name) {
        if (found < 0 && std::strcmp(name, givenName) == 0) found = index;
        count = index + 1;
        return false;
    });
    if (!listed || found < 0) {
        out[0] = 0;
        return;
    }
    int target = forward ? found + 1 : found - 1;
    if (target >= count) target = 0;
    if (target < 0) target = count - 1;
    forEachFile(folder, folderLength, [&](int index, const char* name) {
        if (index != target) return false;
        std::memcpy(out, folder, folderLength);
        std::strcpy(out + folderLength, name);
        return true;
    });
}
