// A plug-in file that holds less than its headers promise is refused with a message naming it, before
// the system's loader maps bytes that are not there (a bus error when they are touched).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/PluginFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool check(const Bytes& image, std::string& why) {
    const plughost::ReadAt read = [&](std::uint64_t offset, void* out, std::size_t size) {
        if (offset > image.size() || size > image.size() - offset) return false;
        std::memcpy(out, image.data() + offset, size);
        return true;
    };
    return plughost::checkPluginImage(read, image.size(), why);
}

void put(Bytes& b, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A 32-bit PE of 1576 bytes: the DOS header, "PE", the COFF header, a 224-byte optional header whose
// headers take 512 bytes, two sections of 512 raw bytes each after them, and a symbol table of two
// symbols and no names, as MinGW's linker leaves one at the end.
Bytes smallPe() {
    Bytes b(1576, 0);
    b[0] = 'M', b[1] = 'Z';
    put(b, 0x3C, 64, 4);
    std::memcpy(&b[64], "PE\0\0", 4);
    put(b, 68, 0x14C, 2);    // i386
    put(b, 70, 2, 2);        // sections
    put(b, 76, 1536, 4);     // the symbol table
    put(b, 80, 2, 4);        // of two symbols
    put(b, 1572, 4, 4);      // the names: only their size
    put(b, 84, 224, 2);      // optional header size
    put(b, 88, 0x10B, 2);    // PE32
    put(b, 88 + 60, 512, 4);  // SizeOfHeaders
    const char* names[] = {".text", ".data"};
    for (int k = 0; k < 2; ++k) {
        const std::size_t entry = 312 + 40 * k;
        std::memcpy(&b[entry], names[k], std::strlen(names[k]));
        put(b, entry + 16, 512, 4);            // SizeOfRawData
        put(b, entry + 20, 512 + 512 * k, 4);  // PointerToRawData
    }
    return b;
}

}  // namespace

// Cut copies of the built plug-in: inside the identification, the ELF header, the program headers,
// the segments and the section headers at the end. Each is refused by name; the whole copy loads.
TEST(CutPlugin, ACutCopyOfABuiltPlugInIsRefusedByName) {
    ScratchFolder folder;
    const std::uintmax_t size = std::filesystem::file_size(DRUMLET2_PATH);
    for (const std::uintmax_t cut : {std::uintmax_t{10}, std::uintmax_t{64}, std::uintmax_t{300}, size / 8, size / 4,
                                     size / 2, size - 1}) {
        SCOPED_TRACE(cut);
        const std::string copy = folder.file("Drumlet2-" + std::to_string(cut) + ".so");
        std::filesystem::copy_file(DRUMLET2_PATH, copy);
        std::filesystem::resize_file(copy, cut);
        const PlughostResult result = runPlughost("info '" + copy + "'");
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find("cannot load " + copy + ": the file is cut short or damaged: it ends at byte " +
                                     std::to_string(cut) + ", before the end of "),
                  std::string::npos)
            << result.output;
    }
    const std::string whole = folder.file("Drumlet2.so");
    std::filesystem::copy_file(DRUMLET2_PATH, whole);
    EXPECT_EQ(runPlughost("info '" + whole + "'").status, 0);
}

// Header fields that point past any file are damage, not arithmetic that wraps around.
TEST(CutPlugin, AnElfHeaderPointingPastAnyFileIsRefused) {
    const Bytes plugin = bytesOf(DRUMLET2_PATH);
    ASSERT_GT(plugin.size(), 64u);
    ASSERT_EQ(plugin[4], 2);  // 64-bit
    std::string why;
    EXPECT_TRUE(check(plugin, why)) << why;
    for (const std::size_t field : {32, 40}) {  // the program and the section header tables' offsets
        Bytes damaged = plugin;
        put(damaged, field, ~std::uint64_t{0} - 8, 8);
        EXPECT_FALSE(check(damaged, why));
        EXPECT_NE(why.find("(past any file)"), std::string::npos) << why;
    }
}

TEST(CutPlugin, ACutPeFileIsRefusedWithThePartItLacks) {
    const Bytes whole = smallPe();
    std::string why;
    ASSERT_TRUE(check(whole, why)) << why;
    struct Case {
        std::size_t cut;
        const char* part;
    } cases[] = {
        {40, "its DOS header (byte 64)"},          {80, "its PE header (byte 88)"},
        {200, "its optional header (byte 312)"},   {350, "its section table (byte 392)"},
        {500, "its headers (byte 512)"},           {1000, "the raw data of section .text (byte 1024)"},
        {1535, "the raw data of section .data (byte 1536)"},
        {1550, "its symbol table (byte 1572)"},     {1574, "its symbol names (byte 1576)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.cut));
        EXPECT_FALSE(check(cut, why));
        EXPECT_EQ(why, "the file is cut short or damaged: it ends at byte " + std::to_string(c.cut) +
                           ", before the end of " + c.part);
    }
}
