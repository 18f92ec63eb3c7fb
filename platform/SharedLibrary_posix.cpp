#include <dlfcn.h>

#include "platform/SharedLibrary.h"

namespace platform {

SharedLibrary::~SharedLibrary() { close(); }

bool SharedLibrary::open(const std::string& path, std::string* error) {
    close();
    // A path without a slash would make dlopen search the library path instead of the file named.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) *error = dlerror();
    return handle != nullptr;
}

void* SharedLibrary::symbol(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }

void SharedLibrary::close() {
    if (handle) dlclose(handle);
    handle = nullptr;
}

}  // namespace platform
