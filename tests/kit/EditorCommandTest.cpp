// plughost editor: pictures of an editor, and the answers to wrong use.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Returns the program's exit code, or -1 if it did not exit normally, for instance when a signal
// ended it; a crash therefore never passes for a refusal. The arguments go through the shell, so
// paths must not contain spaces or special characters. Output is discarded: only the code is
// compared.
int run(const std::string& arguments) {
    const int status = std::system((std::string(PLUGHOST_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Decodes to four channels whatever the file holds, so at() can count on 4 bytes a pixel. A failed
// load leaves rgba empty and at() checks no range, which is why the tests assert the width before
// reading pixels.
struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    explicit Png(const std::string& path) {
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
        if (data) rgba.assign(data, data + static_cast<std::size_t>(width) * height * 4);
        stbi_image_free(data);
    }
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

std::string temporary(const char* name) { return ::testing::TempDir() + name; }

}  // namespace

TEST(EditorCommand, WritesThePictureOfTheEditorWithItsKnobTexts) {
    const std::string plain = temporary("kit-editor-plain.png"), set = temporary("kit-editor-set.png");
    ASSERT_EQ(run(std::string("editor ") + KIT_TEST_PLUGIN_PATH + " --png " + plain), 0);
    ASSERT_EQ(run(std::string("editor ") + KIT_TEST_PLUGIN_PATH + " --png " + set + " --set Gain=1 --idle 3"), 0);
    const Png a(plain), b(set);
    ASSERT_EQ(a.width, 260);
    ASSERT_EQ(a.height, 90);
    ASSERT_EQ(b.width, 260);
    // The value text under the first knob (rows 38 to 46): dark strokes of the small font.
    int dark = 0, changed = 0;
    // Covers 37 x 9 pixels. The background is grey 204, so a red value below 160 counts as a
    // stroke. The thresholds stay low so that the exact glyph shapes do not matter.
    for (int y = 38; y < 47; ++y)
        for (int x = 10; x < 47; ++x) {
            dark += a.at(x, y)[0] < 160;
            changed += a.at(x, y)[0] != b.at(x, y)[0];
        }
    EXPECT_GT(dark, 10) << "\"0.00\" is drawn";
    EXPECT_GT(changed, 10) << "\"12.00\" is drawn instead";
    EXPECT_EQ(a.at(255, 85)[0], 204);
    EXPECT_EQ(a.at(255, 85)[3], 255);
}

TEST(EditorCommand, RefusesWrongUse) {
    const std::string out = temporary("kit-editor-unused.png");
    const std::string plugin = KIT_TEST_PLUGIN_PATH;
    // Code 2 stands for arguments that contradict, are missing or out of range. Code 1, in the
    // last two cases, stands for a well-formed command whose picture or plug-in path cannot be
    // used.
    EXPECT_EQ(run("editor " + plugin), 2) << "neither --png nor --window";
    EXPECT_EQ(run("editor " + plugin + " --png " + out + " --window"), 2);
    EXPECT_EQ(run("editor " + plugin + " --png " + out + " --idle 0"), 2);
    EXPECT_EQ(run("editor " + plugin + " --window --seconds -1"), 2);
    EXPECT_EQ(run("editor " + plugin + " --png " + out + " --bogus 1"), 2);
    EXPECT_EQ(run("editor " + plugin + " --png /nonexistent-folder/x.png"), 1);
    EXPECT_EQ(run("editor /nonexistent.so --png " + out), 1);
}
