#include "trigger/samples/FileSelection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Directory.h"
#include "platform/FileDialog.h"
#include "trigger/samples/BrowsingOrder.h"

bool chooseSampleFile(const char* title, char* out) {
    if (!out) return false;
    return platform::openFileDialog(title, out, kMaxSamplePath + 1);
}

namespace {

// The names of a folder's files in browsing order, skipping subfolders and names whose full path
// would not fit: those could never be loaded, so they are not offered. Read in one listing and
// sorted here, so the order is the same on every system and file system, and a folder that changes
// meanwhile cannot shift it between reads. False when the folder cannot be listed.
bool listFiles(const char* folder, std::size_t folderLength, std::vector<std::string>& names) {
    platform::DirectoryListing listing;
    if (!listing.open(folder)) return false;
    const char* name = nullptr;
    bool isFolder = false;
    while (listing.next(name, isFolder)) {
        if (isFolder || folderLength + std::strlen(name) > kMaxSamplePath) continue;
        names.emplace_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareBrowsingOrder(a.c_str(), b.c_str()) < 0;
    });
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

    std::vector<std::string> names;
    if (!listFiles(folder, folderLength, names)) {
        out[0] = 0;
        return;
    }
    // Found by its exact bytes, as the listing spells it.
    const auto found = std::find(names.begin(), names.end(), givenName);
    if (found == names.end()) {
        out[0] = 0;
        return;
    }
    const std::size_t count = names.size();
    const std::size_t index = static_cast<std::size_t>(found - names.begin());
    const std::string& target = names[forward ? (index + 1) % count : (index + count - 1) % count];
    std::memcpy(out, folder, folderLength);
    std::memcpy(out + folderLength, target.c_str(), target.size() + 1);
}
