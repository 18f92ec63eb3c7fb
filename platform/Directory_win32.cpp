/*
 * Lists a folder through the Win32 find functions. FindFirstFileA already returns an entry when
 * open calls it, so open only stores it, and the first next hands it out before later calls move
 * on. Names such as . and .. come out as found.
 */
#include <windows.h>

#include <cstring>
#include <new>
#include <utility>

#include "platform/Directory.h"

namespace platform {

const char kPathSeparator = '\\';

struct DirectoryListing::Listing {
    Listing() = default;
    ~Listing() {
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA data;
    bool haveEntry = false;  // data holds an entry not yet delivered
    bool delivered = false;  // next has handed out data at least once
};

DirectoryListing::DirectoryListing() = default;
DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::open(const char* folder) {
    close();
    if (!folder || !*folder) return false;
    // The star goes straight after the text given: "C:\kits\" has 8 characters, so the star lands
    // at index 8 and the terminator at 9.
    char pattern[MAX_PATH + 2];
    const std::size_t length = std::strlen(folder);
    if (length + 2 > sizeof pattern) return false;
    std::memcpy(pattern, folder, length);
    pattern[length] = '*';
    pattern[length + 1] = 0;
    std::unique_ptr<Listing> listing(new (std::nothrow) Listing);
    if (!listing) return false;
    listing->find = FindFirstFileA(pattern, &listing->data);
    // The destructor sees the invalid handle and skips FindClose; state stays empty.
    if (listing->find == INVALID_HANDLE_VALUE) return false;
    listing->haveEntry = true;
    state = std::move(listing);
    return true;
}

bool DirectoryListing::next(const char*& name, bool& isFolder) {
    Listing* listing = state.get();
    if (!listing) return false;
    if (listing->delivered) listing->haveEntry = FindNextFileA(listing->find, &listing->data) != 0;
    if (!listing->haveEntry) return false;
    listing->delivered = true;
    // Points into the listing's own buffer, which the following next overwrites and close frees.
    name = listing->data.cFileName;
    isFolder = (listing->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

void DirectoryListing::close() { state.reset(); }

}  // namespace platform
