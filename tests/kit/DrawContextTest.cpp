// The drawing rules the controls are written against, pixel for pixel.
#include <gtest/gtest.h>

#include "tests/kit/KitRig.h"

using kittest::Canvas;

namespace {

// Doubles as the mark of an untouched pixel: a canvas made without a colour is expected to start
// in this white, so no test may use it as ink.
const CColor kWhite(255, 255, 255);
const CColor kInk(10, 20, 30);

}  // namespace

TEST(DrawRules, RectanglesAndLinesCoverTheStatedPixels) {
    // One drawing call with its expected footprint. The draw member is a plain function pointer,
    // so the lambdas below cannot capture anything. Boxes exclude their right and bottom edges,
    // and an untouched canvas is expected to give (width, height, -1, -1), hence (12, 12, -1, -1)
    // for the empty fill.
    struct Case {
        const char* what;
        void (*draw)(CDrawContext&);
        CRect inked;    // bounding box of the changed pixels
        int count;      // number of changed pixels
    };
    // The same rectangle (2, 3, 7, 6) shows how the two calls differ. The fill covers columns 3 to
    // 6 and rows 4 to 5, 8 pixels. The outline covers columns 2 to 7 and rows 3 to 6: two rows of
    // 6, plus 2 more pixels on each side.
    const Case cases[] = {
        {"fillRect starts at left + 1, top + 1 and stops before right, bottom",
         [](CDrawContext& c) { c.fillRect(CRect(2, 3, 7, 6)); }, CRect(3, 4, 7, 6), 8},
        {"drawRect runs through all four corners",
         [](CDrawContext& c) { c.drawRect(CRect(2, 3, 7, 6)); }, CRect(2, 3, 8, 7), 2 * 6 + 2 * 2},
        {"a horizontal line includes both ends",
         [](CDrawContext& c) { c.moveTo(CPoint(1, 5)); c.lineTo(CPoint(9, 5)); }, CRect(1, 5, 10, 6), 9},
        {"a vertical line includes both ends",
         [](CDrawContext& c) { c.moveTo(CPoint(4, 8)); c.lineTo(CPoint(4, 2)); }, CRect(4, 2, 5, 9), 7},
        {"a diagonal is one pixel per column",
         [](CDrawContext& c) { c.moveTo(CPoint(0, 0)); c.lineTo(CPoint(5, 5)); }, CRect(0, 0, 6, 6), 6},
        {"an empty or inverted fill draws nothing",
         [](CDrawContext& c) { c.fillRect(CRect(5, 5, 5, 9)); c.fillRect(CRect(8, 8, 3, 3)); }, CRect(12, 12, -1, -1), 0},
        {"drawing beyond the surface is cut off",
         [](CDrawContext& c) { c.fillRect(CRect(-5, -5, 3, 2)); }, CRect(0, 0, 3, 2), 6},
        {"drawPoint sets one pixel",
         [](CDrawContext& c) { c.drawPoint(CPoint(6, 7), CColor(10, 20, 30)); }, CRect(6, 7, 7, 8), 1},
    };
    for (const Case& test : cases) {
        // A fresh canvas for each case, so that leftover ink cannot enter the next count.
        Canvas canvas(12, 12);
        canvas.context.setFillColor(kInk);
        canvas.context.setFrameColor(kInk);
        test.draw(canvas.context);
        int count = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const CColor c = canvas.at(x, y);
                if (c == kWhite) continue;
                ++count;
                // A changed pixel must be exactly the ink, which rules out softened edges.
                EXPECT_EQ(c, kInk) << test.what << " at " << x << "," << y;
            }
        EXPECT_EQ(canvas.inked(), test.inked) << test.what << "\n" << canvas.mask();
        // The box alone cannot tell a line from a filled square: the diagonal's 6 x 6 box holds
        // just 6 pixels.
        EXPECT_EQ(count, test.count) << test.what << "\n" << canvas.mask();
    }
}

TEST(DrawRules, PenMovesToTheEndOfEachLine) {
    Canvas canvas(10, 10);
    canvas.context.setFrameColor(kInk);
    canvas.context.moveTo(CPoint(1, 1));
    canvas.context.lineTo(CPoint(8, 1));
    canvas.context.lineTo(CPoint(8, 6));
    EXPECT_EQ(canvas.context.getPenPosition(), CPoint(8, 6));
    // Inked only if the second line started at (8, 1), where the first one ended.
    EXPECT_EQ(canvas.at(8, 4), kInk);
    EXPECT_EQ(canvas.inked(), CRect(1, 1, 9, 7));
}

TEST(DrawRules, GetPointReadsWhatWasDrawnAndNothingOutside) {
    Canvas canvas(4, 4);
    // Alpha 200 must read back unchanged, so the point is stored as given and not blended with the
    // white below. Reads outside give black, which cannot be mistaken for the canvas background.
    canvas.context.drawPoint(CPoint(2, 1), CColor(1, 2, 3, 200));
    EXPECT_EQ(canvas.context.getPoint(CPoint(2, 1)), CColor(1, 2, 3, 200));
    EXPECT_EQ(canvas.context.getPoint(CPoint(-1, 0)), CColor(0, 0, 0));
    EXPECT_EQ(canvas.context.getPoint(CPoint(0, 4)), CColor(0, 0, 0));
}

TEST(DrawRules, EllipseIsInscribedInItsRectangleAndSymmetric) {
    Canvas canvas(30, 20);
    canvas.context.setFillColor(kInk);
    // Unlike fillRect, the ellipse does touch its left and top edges, so the inked box equals the
    // rectangle: columns 3 to 26, rows 2 to 15.
    canvas.context.fillEllipse(CRect(3, 2, 27, 16));
    EXPECT_EQ(canvas.inked(), CRect(3, 2, 27, 16)) << canvas.mask();
    for (int y = 2; y < 16; ++y)
        for (int x = 3; x < 27; ++x) {
            // Mirror partners add up to first plus last: 3 + 26 = 29 for columns and 2 + 15 = 17
            // for rows. A shape shifted by one pixel would break one of the two comparisons.
            EXPECT_EQ(canvas.at(x, y), canvas.at(29 - x, y)) << x << "," << y;
            EXPECT_EQ(canvas.at(x, y), canvas.at(x, 17 - y)) << x << "," << y;
        }
    EXPECT_EQ(canvas.at(3, 2), kWhite);   // corners stay out
    EXPECT_EQ(canvas.at(15, 9), kInk);    // centre is in
}

TEST(DrawRules, ClipRectangleLimitsEveryPrimitive) {
    Canvas canvas(12, 12);
    canvas.context.setClipRect(CRect(4, 4, 8, 8));
    canvas.context.setFillColor(kInk);
    canvas.context.setFrameColor(kInk);
    // Starts at -1 because the fill skips its first column and row; this way it would cover all 12
    // x 12 pixels if the clip let it.
    canvas.context.fillRect(CRect(-1, -1, 12, 12));
    canvas.context.moveTo(CPoint(0, 0));
    canvas.context.lineTo(CPoint(11, 11));
    canvas.context.drawPoint(CPoint(1, 1), kInk);
    EXPECT_EQ(canvas.inked(), CRect(4, 4, 8, 8));
    canvas.context.resetClipRect();
    // The same point that was suppressed above now appears, so it was the clip that held it back.
    canvas.context.drawPoint(CPoint(1, 1), kInk);
    EXPECT_EQ(canvas.at(1, 1), kInk);
}

TEST(DrawRules, OffscreenCopiesOntoTheTargetRectangleFromItsOffset) {
    COffscreenContext offscreen(nullptr, 6, 6, CColor(0, 0, 0));
    ASSERT_TRUE(offscreen.isValid());
    // Each pixel's colour encodes its own position, so a copied pixel tells which source pixel it
    // came from.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) offscreen.drawPoint(CPoint(x, y), CColor(x * 10, y * 10, 0));
    Canvas canvas(10, 10);
    // Target (x, y) takes source (x - 7 + 1, y - 7 + 2), so (9, 9) takes (3, 4), which is (30, 40,
    // 0). The rectangle reaches past column and row 9, the last ones of the canvas.
    offscreen.copyFrom(&canvas.context, CRect(7, 7, 12, 11), CPoint(1, 2));
    EXPECT_EQ(canvas.inked(), CRect(7, 7, 10, 10));  // cut at the target's edge
    EXPECT_EQ(canvas.at(7, 7), CColor(10, 20, 0));
    EXPECT_EQ(canvas.at(9, 9), CColor(30, 40, 0));
    // A source offset beyond the surface copies nothing of what is not there.
    Canvas other(10, 10);
    // Only source columns and rows 4 and 5 exist from this offset, which leaves a 2 x 2 block in a
    // 10 x 10 target.
    offscreen.copyFrom(&other.context, CRect(0, 0, 10, 10), CPoint(4, 4));
    EXPECT_EQ(other.inked(), CRect(0, 0, 2, 2));
}

TEST(DrawRules, OffscreenOfUnusableSizeIsInvalidAndHarmless) {
    // A width of zero is enough to make the surface invalid, whatever the height. Drawing into it
    // and copying from it must then do nothing, so callers need no check of their own.
    COffscreenContext none(nullptr, 0, 10);
    EXPECT_FALSE(none.isValid());
    none.fillRect(CRect(0, 0, 5, 5));
    Canvas canvas(4, 4);
    none.copyFrom(&canvas.context, CRect(0, 0, 4, 4));
    EXPECT_EQ(canvas.inked(), CRect(4, 4, -1, -1));
}

TEST(DrawRules, CoordinatesFarOffTheSurfaceDrawOnlyWhatShows) {
    // Positions computed from values a host sent out of range must neither hang nor smear.
    Canvas canvas(12, 12);
    canvas.context.setFrameColor(kInk);
    canvas.context.setFillColor(kInk);
    // Stepping pixel by pixel would take two billion steps for the 12 that show. The line has to
    // be cut to the surface first, yet the pen must still end at the uncut point.
    canvas.context.moveTo(CPoint(-1000000000, 5));
    canvas.context.lineTo(CPoint(1000000000, 5));
    EXPECT_EQ(canvas.inked(), CRect(0, 5, 12, 6)) << canvas.mask();
    EXPECT_EQ(canvas.context.getPenPosition(), CPoint(1000000000, 5));
    // The two ends lie 4,000,000,000 apart, more than a signed 32-bit integer holds, so a length
    // computed in that type would overflow.
    canvas.context.moveTo(CPoint(3, -2000000000));
    canvas.context.lineTo(CPoint(3, 2000000000));
    EXPECT_EQ(canvas.at(3, 0), kInk);
    EXPECT_EQ(canvas.at(3, 11), kInk);

    Canvas ellipse(12, 12);
    ellipse.context.setFillColor(kInk);
    // The canvas lies close to the centre of this huge ellipse, so the ink must reach all four of
    // its edges. Squaring radii of this size needs far more than 32 bits.
    ellipse.context.fillEllipse(CRect(-1000000000, -1000000000, 1000000000, 1000000000));
    EXPECT_EQ(ellipse.inked(), CRect(0, 0, 12, 12));
}
