#include "tools/plughost/PluginFile.h"

#include <cstring>
#include <limits>

#include "platform/File.h"

namespace plughost {

namespace {

// Fields of either byte order, read from what ReadAt filled.
std::uint64_t field(const unsigned char* at, int bytes, bool bigEndian) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[bigEndian ? i : bytes - 1 - i];
    return value;
}

class Image {
public:
    Image(const ReadAt& read, std::uint64_t size, std::string& why) : read(read), size(size), why(why) {}

    // Whether length bytes from offset lie within the file; otherwise why says where what ends.
    bool holds(std::uint64_t offset, std::uint64_t length, const std::string& what) {
        if (offset <= size && length <= size - offset) return true;
        return pastTheEnd(length > kLargest - offset ? "past any file" : "byte " + std::to_string(offset + length), what);
    }
    // holds, and the bytes themselves.
    bool get(std::uint64_t offset, void* out, std::size_t length, const std::string& what) {
        if (!holds(offset, length, what)) return false;
        if (read(offset, out, length)) return true;
        why = "cannot read " + what;
        return false;
    }
    // A table of count entries of entrySize bytes, each at least minimum; false with why.
    bool table(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize, std::uint64_t minimum,
               const std::string& what) {
        if (count == 0) return true;
        if (entrySize < minimum) {
            why = "the file is damaged: " + what + " have entries of " + std::to_string(entrySize) + " bytes";
            return false;
        }
        if (count > kLargest / entrySize) return pastTheEnd("past any file", what);
        return holds(offset, count * entrySize, what);
    }

private:
    static constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

    bool pastTheEnd(const std::string& end, const std::string& what) {
        why = "the file is cut short or damaged: it ends at byte " + std::to_string(size) + ", before the end of " + what +
              " (" + end + ")";
        return false;
    }

    const ReadAt& read;
    const std::uint64_t size;
    std::string& why;
};

// Either class and byte order. Segments are what the loader maps; sections are checked too, as
// tools that read the file (and a loader's debugger) rely on them.
bool checkElf(Image& image, const unsigned char ident[16]) {
    const int elfClass = ident[4], order = ident[5];
    if ((elfClass != 1 && elfClass != 2) || (order != 1 && order != 2)) return true;  // the loader says what it is
    const bool wide = elfClass == 2, big = order == 2;
    unsigned char header[64];
    if (!image.get(0, header, wide ? 64 : 52, "its ELF header")) return false;
    auto at = [&](int offset32, int offset64, int bytes32, int bytes64) {
        return wide ? field(header + offset64, bytes64, big) : field(header + offset32, bytes32, big);
    };
    const std::uint64_t programOffset = at(28, 32, 4, 8), sectionOffset = at(32, 40, 4, 8);
    const std::uint64_t programEntry = at(42, 54, 2, 2), programCount = at(44, 56, 2, 2);
    const std::uint64_t sectionEntry = at(46, 58, 2, 2);
    std::uint64_t sectionCount = at(48, 60, 2, 2);

    if (!image.table(programOffset, programCount, programEntry, wide ? 56 : 32, "its program headers")) return false;
    for (std::uint64_t k = 0; k < programCount; ++k) {
        unsigned char entry[56];
        if (!image.get(programOffset + k * programEntry, entry, wide ? 56 : 32, "its program headers")) return false;
        const std::uint64_t offset = wide ? field(entry + 8, 8, big) : field(entry + 4, 4, big);
        const std::uint64_t bytes = wide ? field(entry + 32, 8, big) : field(entry + 16, 4, big);
        if (bytes > 0 && !image.holds(offset, bytes, "segment " + std::to_string(k))) return false;
    }

    if (sectionOffset == 0) return true;  // no section headers
    unsigned char entry[64];
    if (sectionCount == 0) {  // more than 65279 sections: the first header's size holds the count
        if (!image.table(sectionOffset, 1, sectionEntry, wide ? 64 : 40, "its section headers") ||
            !image.get(sectionOffset, entry, wide ? 64 : 40, "its section headers"))
            return false;
        sectionCount = wide ? field(entry + 32, 8, big) : field(entry + 20, 4, big);
    }
    if (!image.table(sectionOffset, sectionCount, sectionEntry, wide ? 64 : 40, "its section headers")) return false;
    for (std::uint64_t k = 0; k < sectionCount; ++k) {
        if (!image.get(sectionOffset + k * sectionEntry, entry, wide ? 64 : 40, "its section headers")) return false;
        const std::uint64_t type = field(entry + 4, 4, big);
        if (type == 0 || type == 8) continue;  // an unused entry, or a section without bytes in the file (.bss)
        const std::uint64_t offset = wide ? field(entry + 24, 8, big) : field(entry + 16, 4, big);
        const std::uint64_t bytes = wide ? field(entry + 32, 8, big) : field(entry + 20, 4, big);
        if (bytes > 0 && !image.holds(offset, bytes, "section " + std::to_string(k))) return false;
    }
    return true;
}

// A DOS header whose e_lfanew leads to "PE\0\0", the COFF header, the optional header, the section
// table, all the headers as the optional header's SizeOfHeaders counts them, each section's raw data,
// and a symbol table where the COFF header gives one.
bool checkPe(Image& image) {
    unsigned char dos[64];
    if (!image.get(0, dos, sizeof dos, "its DOS header")) return false;
    const std::uint64_t pe = field(dos + 0x3C, 4, false);
    unsigned char coff[24];
    if (!image.get(pe, coff, sizeof coff, "its PE header")) return false;
    if (std::memcmp(coff, "PE\0\0", 4) != 0) return true;  // a DOS program: the loader refuses it
    const std::uint64_t sections = field(coff + 6, 2, false), optionalBytes = field(coff + 20, 2, false);
    if (!image.holds(pe + 24, optionalBytes, "its optional header")) return false;
    const std::uint64_t table = pe + 24 + optionalBytes;
    if (!image.table(table, sections, 40, 40, "its section table")) return false;
    if (optionalBytes >= 64) {
        unsigned char sizeOfHeaders[4];
        if (!image.get(pe + 24 + 60, sizeOfHeaders, 4, "its optional header") ||
            !image.holds(0, field(sizeOfHeaders, 4, false), "its headers"))
            return false;
    }
    for (std::uint64_t k = 0; k < sections; ++k) {
        unsigned char entry[40];
        if (!image.get(table + k * 40, entry, sizeof entry, "its section table")) return false;
        const std::uint64_t bytes = field(entry + 16, 4, false), offset = field(entry + 20, 4, false);
        char name[9] = {};
        std::memcpy(name, entry, 8);
        if (bytes > 0 && !image.holds(offset, bytes, "the raw data of section " + std::string(name))) return false;
    }
    // A COFF symbol table (MinGW's linker keeps one) and the string table after it, whose first four
    // bytes count themselves and the names.
    const std::uint64_t symbols = field(coff + 12, 4, false), symbolCount = field(coff + 16, 4, false);
    if (symbols == 0) return true;
    unsigned char namesSize[4];
    return image.table(symbols, symbolCount, 18, 18, "its symbol table") &&
           image.get(symbols + symbolCount * 18, namesSize, 4, "its symbol names") &&
           image.holds(symbols + symbolCount * 18, field(namesSize, 4, false), "its symbol names");
}

}  // namespace

bool checkPluginImage(const ReadAt& read, std::uint64_t fileSize, std::string& why) {
    Image image(read, fileSize, why);
    unsigned char magic[16] = {};
    const std::size_t got = fileSize < sizeof magic ? static_cast<std::size_t>(fileSize) : sizeof magic;
    if (!read(0, magic, got)) return true;
    const bool elf = got >= 4 && std::memcmp(magic, "\x7F" "ELF", 4) == 0;
    if (elf) return image.holds(0, sizeof magic, "its ELF identification") && checkElf(image, magic);
    if (got >= 2 && std::memcmp(magic, "MZ", 2) == 0) return checkPe(image);
    return true;
}

bool checkPluginFile(const std::string& path, std::string& why) {
    platform::File file;
    if (!file.open(path.c_str())) return true;
    const ReadAt read = [&](std::uint64_t offset, void* out, std::size_t size) {
        if (!file.seek(static_cast<std::int64_t>(offset))) return false;
        char* bytes = static_cast<char*>(out);
        while (size > 0) {
            const std::int32_t chunk = static_cast<std::int32_t>(size < (1u << 20) ? size : (1u << 20));
            if (file.read(bytes, chunk) != chunk) return false;
            bytes += chunk;
            size -= static_cast<std::size_t>(chunk);
        }
        return true;
    };
    return checkPluginImage(read, static_cast<std::uint64_t>(file.length()), why);
}

}  // namespace plughost
