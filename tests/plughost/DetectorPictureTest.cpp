// plughost editor --in: a track played through Drumlet2's plug-in file while its editor idles, and
// the hits read back off the detector view in the picture.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/TestWav.h"

TEST(DetectorPicture, TheHitsOfAPlayedTrackShowInTheEditorsPicture) {
    // A kick-like burst every 0.3 s for 2.4 s: eight hits, 24 columns of 12.5 ms apart.
    const std::string track = ::testing::TempDir() + "detector-track.wav";
    const std::string picture = ::testing::TempDir() + "detector-picture.png";
    constexpr int kSpacing = 13230, kFrames = 8 * kSpacing;
    ASSERT_TRUE(writeWav(track, 1, kFrames, [](int i, int) {
        const int t = i % kSpacing;
        return 0.9 * std::exp(-t / 300.0) * std::sin(0.05 * t);
    }));
    const PlughostResult result = runPlughost(std::string("editor ") + DRUMLET2_PATH + " --png " + picture + " --in " +
                                              track + " --set \"Filter Listen=1\"");
    ASSERT_EQ(result.status, 0) << result.output;

    int width = 0, height = 0, channels = 0;
    unsigned char* rgba = stbi_load(picture.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(rgba, nullptr);
    // The bottom row of the waveform view (x 180 to 414, y 159): a hit's mark in the highlight colour.
    std::vector<int> marks;
    for (int x = 180; x < 415; ++x) {
        const unsigned char* p = rgba + (static_cast<std::size_t>(159) * width + x) * 4;
        if (p[0] == 0 && p[1] == 153 && p[2] == 204) marks.push_back(x - 180);
    }
    stbi_image_free(rgba);
    ASSERT_EQ(marks.size(), 8u);
    for (std::size_t k = 1; k < marks.size(); ++k) EXPECT_NEAR(marks[k] - marks[k - 1], 24, 1) << k;
}
