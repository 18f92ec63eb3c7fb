/*
 * Holds one DLL at a time: open releases the earlier one first, and close clears the handle so
 * that a second close does nothing.
 */
#include <windows.h>

#include "platform/SharedLibrary.h"

namespace platform {

SharedLibrary::~SharedLibrary() { close(); }

bool SharedLibrary::open(const std::string& path, std::string* error) {
    close();
    handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (!handle && error) *error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return handle != nullptr;
}

void* SharedLibrary::symbol(const char* name) const {
    // The address is usable only until close unloads the DLL.
    return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void SharedLibrary::close() {
    if (handle) FreeLibrary(static_cast<HMODULE>(handle));
    handle = nullptr;
}

}  // namespace platform
