// Before a plug-in file is loaded: that it holds what its headers promise, so that a cut or damaged
// copy is refused with a message instead of faulting inside the system's loader (a bus error when it
// touches mapped bytes the file does not have).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plughost {

// Fills out with size bytes from offset; false when the file does not have them.
using ReadAt = std::function<bool(std::uint64_t offset, void* out, std::size_t size)>;

// ELF: the program and section header tables, and every segment and section with bytes in the file.
// PE: the headers, the section table, every section's raw data and the COFF symbol table where there
// is one. Each within fileSize bytes; a file
// of another kind passes, for the loader to judge. False with what lies past the end in why.
bool checkPluginImage(const ReadAt& read, std::uint64_t fileSize, std::string& why);

// The same for the file at path; a file that cannot be opened passes, for the loader to say why.
bool checkPluginFile(const std::string& path, std::string& why);

}  // namespace plughost
