#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/Directory.h"

namespace platform {

const char kPathSeparator = '/';

namespace {
struct Entry {
    std::string name;
    bool isFolder;
};
}  // namespace

struct DirectoryListing::Listing {
    std::vector<Entry> entries;
    std::size_t position = 0;
};

DirectoryListing::DirectoryListing() = default;
DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::open(const char* folder) {
    close();
    if (!folder || !*folder) return false;
    DIR* dir = opendir(folder);
    if (!dir) return false;
    std::unique_ptr<Listing> listing(new (std::nothrow) Listing);
    if (!listing) {
        closedir(dir);
        return false;
    }
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        // A link is taken for what it names, as the loaders will open it; one that names nothing
        // counts as a file, which then fails to load like any other file that is no sample.
        struct stat info;
        const bool isFolder = fstatat(dirFd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        listing->entries.push_back(Entry{entry->d_name, isFolder});
    }
    closedir(dir);
    state = std::move(listing);
    return true;
}

bool DirectoryListing::next(const char*& name, bool& isFolder) {
    Listing* listing = state.get();
    if (!listing || listing->position >= listing->entries.size()) return false;
    const Entry& entry = listing->entries[listing->position++];
    name = entry.name.c_str();
    isFolder = entry.isFolder;
    return true;
}

void DirectoryListing::close() { state.reset(); }

}  // namespace platform
