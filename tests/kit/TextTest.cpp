// Text: Liberation Sans at the kit's sizes, placed by the three alignments, opaque or not.
#include <gtest/gtest.h>

#include "tests/kit/KitRig.h"

using kittest::Canvas;

namespace {

const CColor kWhite(255, 255, 255);

CRect drawn(const char* text, CRect rect, CHoriTxtAlign align, bool bold = false, bool opaque = false,
            CColor fill = CColor(255, 255, 255)) {
    Canvas canvas(80, 30);
    canvas.context.setFont(bold ? kNormalFont : kNormalFontSmall, bold ? 12 : 9, bold ? kBoldFace : kNormalFace);
    canvas.context.setFontColor(CColor(0, 0, 0));
    canvas.context.setFillColor(fill);
    canvas.context.drawString(text, rect, opaque, align);
    return canvas.inked();
}

}  // namespace

TEST(Text, AlignmentsPlaceTheLineInItsRectangle) {
    const CRect box(10, 5, 70, 25);
    const CRect left = drawn("Hello", box, kLeftText);
    const CRect centre = drawn("Hello", box, kCenterText);
    const CRect right = drawn("Hello", box, kRightText);
    // Left text starts one pixel in ("H" has no bearing worth a pixel at this size).
    EXPECT_GE(left.left, box.left + 1);
    EXPECT_LE(left.left, box.left + 2);
    EXPECT_LE(right.right, box.right);
    EXPECT_GE(right.right, box.right - 2);
    const int spare = (box.left + box.right) - (centre.left + centre.right);
    EXPECT_LE(std::abs(spare), 3) << "centred text sits in the middle";
    // Same line, same rows, whatever the alignment; vertically centred.
    EXPECT_EQ(left.top, centre.top);
    EXPECT_EQ(left.bottom, right.bottom);
    EXPECT_LE(std::abs((left.top - box.top) - (box.bottom - left.bottom)), 3);
    EXPECT_EQ(left.width(), right.width());
}

TEST(Text, SizesMatchArialMetrics) {
    Canvas canvas(10, 10);
    // Liberation Sans is metric-compatible with Arial: at 9 pixels "H" advances 6.5 rounded, capitals
    // stand about 6.4 pixels tall; bold 12-pixel text is wider than regular 12-pixel text.
    const CRect capital = drawn("H", CRect(0, 0, 80, 30), kLeftText);
    EXPECT_GE(capital.height(), 6);
    EXPECT_LE(capital.height(), 8);
    canvas.context.setFont(kNormalFontSmall, 9);
    const int small = canvas.context.getStringWidth("Sample not loaded");
    canvas.context.setFont(kNormalFont, 12, kBoldFace);
    const int bold = canvas.context.getStringWidth("Sample not loaded");
    canvas.context.setFont(kNormalFont, 12, kNormalFace);
    const int regular = canvas.context.getStringWidth("Sample not loaded");
    EXPECT_GT(bold, regular);
    EXPECT_GT(regular, small);
    // Arial 9 px: 17 characters of about 4.5 pixels on average.
    EXPECT_NEAR(small, 74, 8);
}

TEST(Text, OpaqueTextFillsBehindItselfWithTheFillColour) {
    const CColor fill(204, 204, 204);
    Canvas canvas(60, 20);
    canvas.context.setFont(kNormalFont, 12, kBoldFace);
    canvas.context.setFontColor(CColor(0, 153, 204));
    canvas.context.setFillColor(fill);
    canvas.context.drawString("next", CRect(0, 0, 60, 20), true, kCenterText);
    int filled = 0, blue = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            filled += canvas.at(x, y) == fill;
            blue += canvas.at(x, y) == CColor(0, 153, 204);
        }
    EXPECT_GT(filled, 20);
    EXPECT_GT(blue, 10);
    // Transparent text leaves the background between its strokes.
    Canvas clear(60, 20);
    clear.context.setFont(kNormalFont, 12, kBoldFace);
    clear.context.setFillColor(fill);
    clear.context.drawString("next", CRect(0, 0, 60, 20), false, kCenterText);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) EXPECT_FALSE(clear.at(x, y) == fill);
}

TEST(Text, LongTextIsCutAtItsRectangle) {
    const CRect box(20, 5, 40, 20);
    for (CHoriTxtAlign align : {kLeftText, kCenterText, kRightText}) {
        const CRect r = drawn("a rather long line of text", box, align, false, true, CColor(0, 0, 0));
        EXPECT_GE(r.left, box.left) << align;
        EXPECT_LE(r.right, box.right) << align;
        EXPECT_GE(r.top, box.top) << align;
        EXPECT_LE(r.bottom, box.bottom) << align;
    }
}

TEST(Text, SameTextSamePixelsAndOddBytesDrawSomething) {
    Canvas a(80, 20), b(80, 20);
    for (Canvas* c : {&a, &b}) {
        c->context.setFont(kNormalFontSmall, 9);
        c->context.setFontColor(CColor(51, 51, 51));
        c->context.drawString("-12.5 dB", CRect(0, 0, 80, 20), false, kCenterText);
    }
    EXPECT_EQ(a.pixels, b.pixels);
    // Latin-1 and UTF-8 of the same character draw alike; bytes that are neither do not crash.
    Canvas latin(40, 20), utf8(40, 20), junk(40, 20);
    for (Canvas* c : {&latin, &utf8, &junk}) c->context.setFontColor(CColor(0, 0, 0));
    latin.context.drawString("\xe9", CRect(0, 0, 40, 20));
    utf8.context.drawString("\xc3\xa9", CRect(0, 0, 40, 20));
    junk.context.drawString("\xff\xfe\xe2\x82", CRect(0, 0, 40, 20));
    EXPECT_EQ(latin.pixels, utf8.pixels);
    EXPECT_FALSE(latin.inked().isEmpty());
    latin.context.drawString(nullptr, CRect(0, 0, 40, 20));
}
