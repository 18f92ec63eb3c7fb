/*
 * Rasterises lines, rectangles, ellipses and text into a 32-bit pixel buffer that the context
 * borrows. The clip rectangle holds it together: wherever it is set it is kept inside the surface,
 * and the drawing methods write only within it, so they need no other bounds check. Text takes its
 * glyphs from the frame's font cache, or from one the context makes for itself. The offscreen
 * variant allocates a buffer of its own, hands it to the base through setSurface and later copies
 * it into another context within that context's clip.
 */
#include "kit/CDrawContext.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "kit/CFrame.h"

namespace {

// Mixes each channel as a weighted mean; adding 127 before the division rounds to nearest. Red 200
// at coverage 128 over 100 gives (25600 + 12700 + 127) / 255 = 150. Coverage must not exceed 255,
// or inverse wraps around. The top byte of the present pixel is kept.
std::uint32_t blend(std::uint32_t present, const CColor& color, unsigned coverage) {
    const unsigned inverse = 255 - coverage;
    const unsigned r = (color.red * coverage + ((present >> 16) & 0xff) * inverse + 127) / 255;
    const unsigned g = (color.green * coverage + ((present >> 8) & 0xff) * inverse + 127) / 255;
    const unsigned b = (color.blue * coverage + (present & 0xff) * inverse + 127) / 255;
    return (present & 0xff000000u) | (r << 16) | (g << 8) | b;
}

}  // namespace

CDrawContext::CDrawContext(CFrame* frame, const PixelSurface& surface) : frame(frame) { setSurface(surface); }

CDrawContext::~CDrawContext() = default;

void CDrawContext::setSurface(const PixelSurface& newSurface) {
    surface = newSurface;
    // Without pixels the size becomes zero, so the clip set next is empty and no drawing method
    // gets as far as using the null pointer.
    if (!surface.pixels) surface.width = surface.height = 0;
    resetClipRect();
}

void CDrawContext::setClipRect(const CRect& rect) {
    CRect r = rect;
    // Cutting to the surface keeps the invariant that plot and fillSpan depend on: they index the
    // pixels after testing against the clip alone.
    clip = r.normalize().intersection(CRect(0, 0, surface.width, surface.height));
}

void CDrawContext::resetClipRect() { clip = CRect(0, 0, surface.width, surface.height); }

void CDrawContext::setFont(CFont font, int size, int style) {
    // A size of zero or less selects the standard size of the font; of the style, only the bold
    // bit has an effect here.
    fontSize = size > 0 ? size : standardFontSize(font);
    fontBold = (style & kBoldFace) != 0;
}

// The frame's cache comes first; a context without a frame creates ownFonts on its first use of
// text. The result is null when that allocation fails, and callers then measure 0 and draw
// nothing.
FontFace* CDrawContext::currentFace() {
    FontCache* cache = frame ? frame->getFontCache() : nullptr;
    if (!cache) {
        if (!ownFonts) ownFonts.reset(new (std::nothrow) FontCache);
        cache = ownFonts.get();
    }
    return cache ? cache->face(fontBold, fontSize) : nullptr;
}

void CDrawContext::fillSpan(int x0, int y0, int x1, int y1, std::uint32_t pixel) {
    // After the clamping a range that lies outside the clip has its start at or beyond its end, so
    // the loops simply do not run.
    if (x0 < clip.left) x0 = clip.left;
    if (y0 < clip.top) y0 = clip.top;
    if (x1 > clip.right) x1 = clip.right;
    if (y1 > clip.bottom) y1 = clip.bottom;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = surface.pixels + static_cast<std::size_t>(y) * surface.width;
        for (int x = x0; x < x1; ++x) row[x] = pixel;
    }
}

namespace {

// Cuts the segment (x0, y0)-(x1, y1) to the rectangle (Liang-Barsky); false when nothing is left.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const CRect& box) {
    // t0 to t1 is the part of the segment still inside, as fractions of its length. A point at t
    // is within edge i (left, right, top, bottom) when t * p[i] <= q[i]. The right and bottom
    // edges are exclusive, hence the - 1 in q.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.left, box.right - 1 - x0, y0 - box.top, box.bottom - 1 - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside, or the edge does
        // not limit it. This also keeps the division below from dividing by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // Negative p means the segment enters across this edge and can only raise t0; positive p
        // means it leaves and can only lower t1. From x = -100000 to 100000 in a box 0 to 200, t0
        // becomes 0.5 and t1 0.500995, which is x from 0 to 199.
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    // Both ends are measured from the original start, so x0 and y0 may be overwritten only after
    // x1 and y1 are computed.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

}  // namespace

void CDrawContext::lineTo(const CPoint& point) {
    const std::uint32_t pixel = frameColor.packed();
    int x = penPosition.x, y = penPosition.y;
    CPoint end = point;
    // The pen moves before the early return below, so a line that is cut away entirely still
    // leaves it at point.
    penPosition = point;
    // Lines far longer than any surface (coordinates gone wild) are first cut to the clip rectangle
    // so that the walk stays short; ordinary lines keep their exact pixels.
    constexpr long long kLongest = 1 << 15;
    // The differences are taken in long long because two far-apart int coordinates could overflow
    // an int.
    if (std::llabs(static_cast<long long>(end.x) - x) > kLongest || std::llabs(static_cast<long long>(end.y) - y) > kLongest) {
        double x0 = x, y0 = y, x1 = end.x, y1 = end.y;
        if (clip.isEmpty() || !clipSegment(x0, y0, x1, y1, clip)) return;
        x = static_cast<int>(std::lround(x0));
        y = static_cast<int>(std::lround(y0));
        end = CPoint(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
    }
    // Bresenham's walk with dy held negative, so one error term serves all directions. From (0,0)
    // to (3,1) error starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1). The end test comes
    // after plot, so a line of no length still sets one pixel.
    const int dx = std::abs(end.x - x), dy = -std::abs(end.y - y);
    const int sx = x < end.x ? 1 : -1, sy = y < end.y ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(x, y, pixel);
        if (x == end.x && y == end.y) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void CDrawContext::drawRect(const CRect& rect) {
    // The sides are drawn with the pen, so its position is saved and the caller's own chain of
    // lineTo calls is not disturbed.
    const CPoint keep = penPosition;
    moveTo(CPoint(rect.left, rect.top));
    lineTo(CPoint(rect.right, rect.top));
    lineTo(CPoint(rect.right, rect.bottom));
    lineTo(CPoint(rect.left, rect.bottom));
    lineTo(CPoint(rect.left, rect.top));
    penPosition = keep;
}

void CDrawContext::fillRect(const CRect& rect) {
    // For the rectangle (10, 10, 20, 20) this fills 11 to 19 both ways, exactly the inside of the
    // outline drawRect makes. To fill from left and top themselves, callers pass both reduced by
    // 1.
    fillSpan(rect.left + 1, rect.top + 1, rect.right, rect.bottom, fillColor.packed());
}

void CDrawContext::fillEllipse(const CRect& rect) {
    CRect r = rect;
    r.normalize();
    if (r.isEmpty()) return;
    // A pixel belongs to the ellipse inscribed in the rectangle when its centre lies inside it.
    // Everything is exact in doubles (halves and products of small integers), so no platform
    // rounds differently.
    const double cx = (r.left + r.right) * 0.5, cy = (r.top + r.bottom) * 0.5;
    const double rx = r.width() * 0.5, ry = r.height() * 0.5;
    const double rx2 = rx * rx, ry2 = ry * ry;
    const std::uint32_t pixel = fillColor.packed();
    // Only the visible part is visited: a huge ellipse costs no more than the surface.
    const CRect visible = r.intersection(clip);
    for (int y = visible.top; y < visible.bottom; ++y) {
        const double fy = y + 0.5 - cy;
        for (int x = visible.left; x < visible.right; ++x) {
            const double fx = x + 0.5 - cx;
            // The ellipse equation multiplied through by rx2 * ry2, which avoids a division. In a
            // 4 by 4 rectangle the corner pixel gives 9 + 9 = 18 against 16 and stays out; its
            // neighbour gives 1 + 9 = 10 and is filled.
            if (fx * fx * ry2 + fy * fy * rx2 <= rx2 * ry2) plot(x, y, pixel);
        }
    }
}

int CDrawContext::getStringWidth(const char* text) {
    FontFace* face = currentFace();
    return face ? face->textWidth(text) : 0;
}

void CDrawContext::drawString(const char* text, const CRect& rect, bool opaque, CHoriTxtAlign align) {
    if (!text) return;
    FontFace* face = currentFace();
    if (!face) return;
    CRect area = rect;
    area.normalize();
    const int width = face->textWidth(text);
    int x = area.left + 1;
    if (align == kCenterText)
        x = area.left + ((area.width() - width) >> 1);
    else if (align == kRightText)
        x = area.right - width;
    // The difference is negative when the line is taller than the rectangle; the text then starts
    // above it and the narrowed clip cuts it.
    const int cellTop = area.top + ((area.height() - face->lineHeight()) >> 1);
    const int baseline = cellTop + face->ascent();

    // Narrowing the clip cuts the text at the rectangle's edges. There must be no return between
    // here and the restore at the end, or later drawing would stay confined to this area.
    const CRect savedClip = clip;
    clip = clip.intersection(area);
    if (opaque) fillSpan(x, cellTop, x + width, cellTop + face->lineHeight(), fillColor.packed());
    const CColor color = fontColor;
    // The loop has no step of its own: nextCharacter moves p on.
    for (const char* p = text; *p;) {
        const Glyph& g = face->glyph(nextCharacter(p));
        if (g.coverage) {
            const int gx = x + g.left, gy = baseline + g.top;
            const int y0 = gy < clip.top ? clip.top : gy;
            const int y1 = gy + g.height > clip.bottom ? clip.bottom : gy + g.height;
            const int x0 = gx < clip.left ? clip.left : gx;
            const int x1 = gx + g.width > clip.right ? clip.right : gx + g.width;
            for (int yy = y0; yy < y1; ++yy) {
                // The pointer is shifted by gx so that cover can be indexed with the surface's x.
                // With gx = 40, xx = 42 reads column 2 of the glyph's row.
                const std::uint8_t* cover = g.coverage.get() + static_cast<std::size_t>(yy - gy) * g.width - gx;
                std::uint32_t* row = surface.pixels + static_cast<std::size_t>(yy) * surface.width;
                for (int xx = x0; xx < x1; ++xx) {
                    const unsigned c = cover[xx];
                    // Full coverage needs no blending and zero coverage leaves the pixel alone; in
                    // both drawn cases the surface's top byte survives.
                    if (c == 255)
                        row[xx] = (row[xx] & 0xff000000u) | (color.packed() & 0x00ffffffu);
                    else if (c)
                        row[xx] = blend(row[xx], color, c);
                }
            }
        }
        x += g.advance;
    }
    clip = savedClip;
}

CColor CDrawContext::getPoint(const CPoint& point) const {
    // Reading is limited by the surface, not by the clip. A context without pixels has size 0, so
    // it answers black for every point.
    if (point.x < 0 || point.y < 0 || point.x >= surface.width || point.y >= surface.height) return kBlackCColor;
    return CColor::fromPacked(surface.pixels[static_cast<std::size_t>(point.y) * surface.width + point.x]);
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color) { plot(point.x, point.y, color.packed()); }

int CDrawContext::getMouseButtons() { return frame ? frame->getMouseButtons() : 0; }

void CDrawContext::getMouseLocation(CPoint& point) {
    // Without a frame the point stays as it was, so callers should give it a sensible value first.
    if (frame) frame->getMouseLocation(point);
}

// The base starts with an empty surface because the pixels member does not exist until the base is
// built. A size out of range or a failed allocation leaves it that way, and drawing then has an
// empty clip.
COffscreenContext::COffscreenContext(CFrame* frame, int width, int height, const CColor& background)
    : CDrawContext(frame, PixelSurface{}) {
    if (width > 0 && height > 0 && width <= 16384 && height <= 16384)
        pixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width) * height]);
    if (!pixels) return;
    const std::uint32_t fill = background.packed();
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) pixels[i] = fill;
    setSurface(PixelSurface{pixels.get(), width, height});
}

COffscreenContext::~COffscreenContext() = default;

void COffscreenContext::copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& offset) {
    if (!dest || !pixels) return;
    const PixelSurface& target = dest->getSurface();
    CRect area = destRect;
    area.normalize();
    const CRect visible = area.intersection(dest->getClipRect());
    for (int y = visible.top; y < visible.bottom; ++y) {
        // Source rows are counted from the top of the whole destination, not of its visible part,
        // so clipping does not shift the picture. With area.top 50 and offset.y 10, row 53 reads
        // source row 13. Destination pixels with no source behind them keep their value.
        const int sy = offset.y + (y - area.top);
        if (sy < 0 || sy >= surface.height) continue;
        std::uint32_t* row = target.pixels + static_cast<std::size_t>(y) * target.width;
        const std::uint32_t* source = pixels.get() + static_cast<std::size_t>(sy) * surface.width;
        for (int x = visible.left; x < visible.right; ++x) {
            const int sx = offset.x + (x - area.left);
            if (sx >= 0 && sx < surface.width) row[x] = source[sx];
        }
    }
}
