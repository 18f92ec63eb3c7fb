#include <windows.h>

#include <cstring>
#include <new>

#include "platform/Directory.h"

namespace platform {

const char kPathSeparator = '\\';

namespace {
struct Listing {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA data;
    bool haveEntry = false;  // data holds an entry not yet delivered
    bool delivered = false;  // next has handed out data at least once
};
}  // namespace

bool DirectoryListing::open(const char* folder) {
    close();
    if (!folder || !*folder) return false;
    char pattern[MAX_PATH + 2];
    const std::size_t length = std::strlen(folder);
    if (length + 2 > sizeof pattern) return false;
    std::memcpy(pattern, folder, length);
    pattern[length] = '*';
    pattern[length + 1] = 0;
    Listing* listing = new (std::nothrow) Listing;
    if (!listing) return false;
    listing->find = FindFirstFileA(pattern, &listing->data);
    if (listing->find == INVALID_HANDLE_VALUE) {
        delete listing;
        return false;
    }
    listing->haveEntry = true;
    state = listing;
    return true;
}

bool DirectoryListing::next(const char*& name, bool& isFolder) {
    Listing* listing = static_cast<Listing*>(state);
    if (!listing) return false;
    if (listing->delivered) listing->haveEntry = FindNextFileA(listing->find, &listing->data) != 0;
    if (!listing->haveEntry) return false;
    listing->delivered = true;
    name = listing->data.cFileName;
    isFolder = (listing->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

void DirectoryListing::close() {
    Listing* listing = static_cast<Listing*>(state);
    if (listing && listing->find != INVALID_HANDLE_VALUE) FindClose(listing->find);
    delete listing;
    state = nullptr;
}

}  // namespace platform
