// Loading a plug-in library and finding its entry, as a host does.
#pragma once

#include <string>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Returns false and fills error when the file cannot be loaded.
    bool open(const std::string& path, std::string* error);
    void* symbol(const char* name) const;
    void close();
    bool isOpen() const { return handle != nullptr; }
    // The loader's own handle (dlopen's, or the HMODULE), which some plug-in formats' entries ask for.
    void* nativeHandle() const { return handle; }

private:
    void* handle = nullptr;
};

}  // namespace platform
