// Bitmaps: PNGs compiled in, found by number, drawn from an offset.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <vector>

#include "tests/kit/KitRig.h"

using kittest::Canvas;

namespace {

// A 4 x 3 PNG whose pixel (x, y) is (x * 60, y * 100, 7), the last column half transparent.
std::vector<unsigned char> testPng() {
    unsigned char rgba[3][4][4];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            rgba[y][x][0] = static_cast<unsigned char>(x * 60);
            rgba[y][x][1] = static_cast<unsigned char>(y * 100);
            rgba[y][x][2] = 7;
            rgba[y][x][3] = x == 3 ? 128 : 255;
        }
    std::vector<unsigned char> png;
    // The library frees its buffer once the callback returns, so the callback appends a copy to
    // the vector passed as context. The final 16 is the row stride, 4 pixels of 4 bytes, matching
    // the tightly packed array.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<unsigned char>*>(context);
            out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &png, 4, 3, 4, rgba, 16);
    return png;
}

}  // namespace

TEST(Bitmap, ResourceNumbersFindTheirPngAndDrawFromTheOffset) {
    // Static, so the bytes and the table outlive the test body. The table entry takes the vector's
    // data pointer and size, so the vector must be filled first and must not change afterwards.
    static const std::vector<unsigned char> png = testPng();
    static const EmbeddedResource table[] = {{"20001_test.png", 20001, png.data(), png.size()}};
    ASSERT_TRUE(CBitmap::registerResources(table, 1));
    EXPECT_TRUE(CBitmap::registerResources(table, 1)) << "registering twice is harmless";

    auto* bitmap = new CBitmap(20001);
    ASSERT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(bitmap->getHeight(), 3);
    Canvas canvas(6, 6, CColor(0, 0, 0));
    // Canvas pixel (x, y) shows bitmap pixel (x - 2 + 1, y - 2 + 1). So (3, 3) takes (2, 2), which
    // is (120, 200, 7), and (2, 4) would need row 3 of a bitmap whose last row is 2. Pixel (4, 2)
    // takes (3, 1), (180, 100, 7) at alpha 128: over black that gives 90.4, 50.2 and 3.5, and the
    // expected 90, 50, 4 needs rounding to nearest.
    bitmap->draw(&canvas.context, CRect(2, 2, 6, 6), CPoint(1, 1));
    EXPECT_EQ(canvas.at(2, 2), CColor(60, 100, 7));
    EXPECT_EQ(canvas.at(3, 3), CColor(120, 200, 7));
    EXPECT_EQ(canvas.at(1, 1), CColor(0, 0, 0)) << "outside the rectangle";
    EXPECT_EQ(canvas.at(2, 4), CColor(0, 0, 0)) << "beyond the bitmap's last row";
    // Partly transparent pixels are blended over what lies under them.
    EXPECT_EQ(canvas.at(4, 2), CColor(90, 50, 4));
    bitmap->forget();

    CBitmap* missing = new CBitmap(20002);
    EXPECT_FALSE(missing->isLoaded());
    // An unknown number still gives an object, so callers may draw it without asking isLoaded
    // first.
    missing->draw(&canvas.context, CRect(0, 0, 6, 6));
    missing->forget();
}

TEST(Bitmap, ReferencesKeepItAliveAndBrokenDataLoadsNothing) {
    const std::vector<unsigned char> png = testPng();
    auto* bitmap = new CBitmap(png.data(), png.size());
    ASSERT_TRUE(bitmap->isLoaded());
    {
        // The inner block ends the control's life, and with it the last reference, before the test
        // goes on.
        CControl holder(CRect(0, 0, 4, 3), nullptr, 0, bitmap);
        bitmap->forget();  // the control's reference keeps it
        Canvas canvas(4, 3);
        holder.draw(&canvas.context);
        EXPECT_EQ(canvas.at(1, 1), CColor(60, 100, 7));
    }
    // Forty bytes hold the 8-byte signature, the 25-byte header chunk and 7 bytes of the next
    // chunk. The size can therefore be read but no pixel can, and that must count as not loaded.
    std::vector<unsigned char> broken(png.begin(), png.begin() + 40);
    auto* cut = new CBitmap(broken.data(), broken.size());
    EXPECT_FALSE(cut->isLoaded());
    cut->forget();
}
