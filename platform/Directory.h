// Listing the files of a folder, and the character that ends a folder in a full path.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// '\\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// The entries of one folder, each delivered once, in the order the system gives them. That order
// depends on the file system (a name order on some, the order of creation or none on others), so a
// caller that shows or steps through the entries sorts them itself, the same way on every platform.
class DirectoryListing {
public:
    DirectoryListing();
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // folder: a folder path ending with kPathSeparator. False when it cannot be listed.
    bool open(const char* folder);
    // The next entry: its name (valid until the next call) and whether it is a folder; false at the end.
    bool next(const char*& name, bool& isFolder);
    void close();

private:
    struct Listing;  // one for each platform
    std::unique_ptr<Listing> state;
};

}  // namespace platform
