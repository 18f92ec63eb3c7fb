// Files dropped from X11 file managers arrive as a text/uri-list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/EditorWindow.h"

namespace {

// Runs platform::parseUriList on whole lists and compares the local paths it finds. The helper
// lends the parser a text buffer of room bytes and 8 path slots, and copies the paths into strings
// before that buffer goes away.
std::vector<std::string> parse(const std::string& list, std::size_t room = 4096) {
    std::vector<char> out(room);
    const char* paths[8];
    const int n = platform::parseUriList(list.data(), list.size(), out.data(), out.size(), paths, 8);
    return std::vector<std::string>(paths, paths + n);
}

}  // namespace

TEST(UriList, LocalFileUrisBecomePaths) {
    struct Case {
        const char* list;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"file:///home/a/kick.wav\r\n", {"/home/a/kick.wav"}},
        {"file:///a/b%20c.wav\r\nfile://localhost/d/e.aif\r\n", {"/a/b c.wav", "/d/e.aif"}},
        {"# a comment\r\nfile:/short/form.wav", {"/short/form.wav"}},
        {"FILE:///Upper/Case.WAV\n", {"/Upper/Case.WAV"}},
        {"file:///caf%C3%A9.wav\n", {"/caf\xc3\xa9.wav"}},
        // Not local, not a file, or not decodable: left out.
        {"http://example.com/x.wav\r\nfile://otherhost/x.wav\r\n", {}},
        {"file:///bad%2.wav\nfile:///nul%00.wav\nfile:///ok.wav\n", {"/ok.wav"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.list), c.paths) << c.list;
}

TEST(UriList, APathThatDoesNotFitEndsTheList) {
    // "/a.wav" takes 7 of the 12 bytes with its terminator; the second path needs 22 and finds 5.
    EXPECT_EQ(parse("file:///a.wav\nfile:///much/longer/path.wav\n", 12), std::vector<std::string>{"/a.wav"});
    // The path has 7 characters, so it needs 8 bytes.
    EXPECT_TRUE(parse("file:///abcdef", 7).empty()) << "no room for the terminator";
}
