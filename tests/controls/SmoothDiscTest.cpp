// The anti-aliased disc, checked against worked examples.
#include <gtest/gtest.h>

#include <limits>

#include "controls/SmoothDisc.h"
#include "tests/kit/KitRig.h"

using kittest::Canvas;

TEST(SmoothDisc, SmallDiscTouchesItsBoxAndIsFullOnlyInTheMiddle) {
    const CColor white(255, 255, 255), ink(51, 51, 51);
    Canvas canvas(30, 10);
    canvas.context.setFillColor(ink);
    fillSmoothDisc(&canvas.context, 18.5f, 3.0f, 2.5f);
    // Across, 18.5 - 2.5 and 18.5 + 2.5 give 16 and 21 exactly; down, 0.5 and 5.5 widen to the
    // whole pixels 0 and 6. Right and bottom are one past the last inked pixel.
    EXPECT_EQ(canvas.inked(), CRect(16, 0, 21, 6)) << canvas.mask();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) {
            // Six pixels take the plain ink. Pixel (18, 1) just misses: its corner distances 2.06,
            // 2.06, 1.12 and 1.12 sum to 6.36, so a is about 0.06 and a little white remains.
            const bool full = x >= 17 && x <= 19 && (y == 2 || y == 3);
            EXPECT_EQ(canvas.at(x, y) == ink, full) << x << "," << y << "\n" << canvas.mask();
        }
    // Worked by hand for pixel (16, 3): corner distances 2.5, 1.5, sqrt(7.25), sqrt(3.25) sum to
    // 8.4954; a = (8.4954 - 6) / 6 = 0.4159; 51 * (1 - a) + 255 * a = 135.8, truncated.
    EXPECT_EQ(canvas.at(16, 3), CColor(135, 135, 135));
    // Left and right halves mirror around x = 18.5.
    for (int y = 0; y < 6; ++y)
        for (int x = 16; x <= 18; ++x) EXPECT_EQ(canvas.at(x, y), canvas.at(36 - x, y)) << x << "," << y;
}

TEST(SmoothDisc, BlendsWithWhatIsThereAndKeepsItsAlpha) {
    Canvas canvas(10, 10, CColor(0, 100, 200, 77));
    canvas.context.setFillColor(CColor(255, 0, 0));
    fillSmoothDisc(&canvas.context, 5.0f, 5.0f, 3.0f);
    const CColor centre = canvas.at(5, 5), edge = canvas.at(2, 5);
    // Even a fully covered pixel takes only the ink's colour and keeps the canvas's alpha. Pixel
    // (2, 5) lies in the leftmost column, 5 - 3 = 2, so it must show a mix of both colours.
    EXPECT_EQ(centre, CColor(255, 0, 0, 77));
    EXPECT_EQ(edge.alpha, 77);
    EXPECT_GT(edge.red, 0);
    EXPECT_LT(edge.red, 255);
    EXPECT_GT(edge.blue, 0);
}

TEST(SmoothDisc, LargeDiscIsThePlainEllipseOfItsBox) {
    struct Case {
        float x, y, r;
        CRect box;
    };
    // Each box is the centre minus and plus the radius, cut to whole numbers: 12 - 9.5 = 2.5 gives
    // 2, and 12 + 9.5 = 21.5 gives 21, not 22.
    const Case cases[] = {
        {10.0f, 10.0f, 12.0f, CRect(-2, -2, 22, 22)},  // truncated toward zero: -2, not -3
        {15.5f, 12.0f, 9.5f, CRect(6, 2, 25, 21)},     // 21 grid corners across: too wide
    };
    for (const Case& c : cases) {
        Canvas disc(30, 30), ellipse(30, 30);
        disc.context.setFillColor(CColor(0, 0, 0));
        ellipse.context.setFillColor(CColor(0, 0, 0));
        fillSmoothDisc(&disc.context, c.x, c.y, c.r);
        ellipse.context.fillEllipse(c.box);
        EXPECT_EQ(disc.pixels, ellipse.pixels) << c.r << "\n" << disc.mask() << "\n" << ellipse.mask();
    }
    // Just under the limit the disc is still blended.
    Canvas blended(30, 30);
    blended.context.setFillColor(CColor(0, 0, 0));
    fillSmoothDisc(&blended.context, 15.0f, 15.0f, 9.0f);
    int grey = 0;
    // Black blended into white keeps the colour channels equal, so the lowest byte is enough to
    // tell a grey pixel.
    for (std::uint32_t p : blended.pixels) grey += (p & 0xff) != 0 && (p & 0xff) != 255;
    EXPECT_GT(grey, 0);
}

TEST(SmoothDisc, PositionsThatAreNotNumbersOrFarAwayDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each row spoils one value of a small disc. 3e9 is finite but beyond the range of a 32-bit
    // int, so it has no valid conversion to a pixel coordinate.
    const float cases[][3] = {{nan, 5, 2.5f}, {5, nan, 2.5f}, {5, 5, nan}, {inf, 5, 2.5f}, {3e9f, 5, 2.5f}, {5, 5, -inf}};
    for (const auto& c : cases) {
        Canvas canvas(10, 10);
        canvas.context.setFillColor(CColor(0, 0, 0));
        fillSmoothDisc(&canvas.context, c[0], c[1], c[2]);
        EXPECT_TRUE(canvas.inked().isEmpty()) << c[0] << " " << c[1] << " " << c[2];
    }
}
