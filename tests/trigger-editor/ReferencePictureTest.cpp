// The whole editor with a stereo sample loaded, compared with a committed picture. A change here is
// a change of what users see; when it is meant, the new picture written beside the test binary
// replaces the reference.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "kit/CBitmap.h"
#include "tests/support/TestWav.h"
#include "tests/support/DrumletEditorRig.h"
#include "trigger/engine/ParamIndex.h"

namespace {

TEST(ReferencePicture, EditorWithAStereoSample) {
    ScratchFolder folder;
    // Only the last 48 characters of the path are shown; they do not depend on the scratch folder.
    std::filesystem::create_directories(folder.path / "reference-kit");
    const std::string path = folder.file("reference-kit/stereo-loop-for-the-reference-picture.wav");
    // A decaying tone on the left, a quieter, faster one on the right.
    ASSERT_TRUE(writeWav(path, 2, 22050, [](int f, int c) {
        const double t = f / 44100.0;
        return c == 0 ? 0.9 * std::exp(-t * 8.0) * std::sin(2 * M_PI * 110.0 * t)
                      : 0.5 * std::exp(-t * 20.0) * std::sin(2 * M_PI * 330.0 * t);
    }));
    DrumletEditorRig rig;
    ASSERT_TRUE(rig.editor->loadPath(path.c_str()));
    rig.effect->setParameter(kTriggerLevel, 0.6f);
    rig.effect->detectorLevel = 0.45f;
    rig.effect->hitLevel = 0.7f;
    rig.editor->idle();
    rig.editor->idle();

    const int width = 600, height = 200;
    const PixelSurface& s = rig.editor->getFrame()->getSurface();
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const CColor c = CColor::fromPacked(s.pixels[static_cast<std::size_t>(y) * s.width + x]);
            rgba.insert(rgba.end(), {c.red, c.green, c.blue, 255});
        }
    const std::string actual = std::string(TEST_OUTPUT_DIR) + "/editor-stereo.png";
    ASSERT_TRUE(stbi_write_png(actual.c_str(), width, height, 4, rgba.data(), width * 4));

    const std::string reference = std::string(SOURCE_DIR) + "/tests/trigger-editor/reference/editor-stereo.png";
    std::ifstream in(reference, std::ios::binary);
    ASSERT_TRUE(in) << "no reference picture; this run's is " << actual;
    const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), {});
    CBitmap* expected = new CBitmap(png.data(), png.size());
    ASSERT_TRUE(expected->isLoaded());
    ASSERT_EQ(expected->getWidth(), width);
    ASSERT_EQ(expected->getHeight(), height);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const CColor e = CColor::fromPacked(expected->pixels()[y * width + x]);
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            differing += e.red != rgba[i] || e.green != rgba[i + 1] || e.blue != rgba[i + 2];
        }
    expected->forget();
    EXPECT_EQ(differing, 0) << "the editor's picture changed; this run's is " << actual;
}

}  // namespace
