// Listing the files of a folder, and the character that ends a folder in a full path.
#pragma once

#include <cstddef>

namespace platform {

// '\\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// The entries of one folder, each delivered once, in the same order for as long as the folder does
// not change: the system's own order on Windows, sorted by name (byte order) elsewhere, where the
// system's order is not stable.
class DirectoryListing {
public:
    DirectoryListing() = default;
    ~DirectoryListing() { close(); }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // folder: a folder path ending with kPathSeparator. False when it cannot be listed.
    bool open(const char* folder);
    // The next entry: its name (valid until the next call) and whether it is a folder; false at the end.
    bool next(const char*& name, bool& isFolder);
    void close();

private:
    void* state = nullptr;
};

}  // namespace platform
