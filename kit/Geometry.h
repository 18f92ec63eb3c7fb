// Points, rectangles and colours of the view kit. Coordinates are whole pixels with y growing
// downwards; a rectangle includes its left and top edges and excludes its right and bottom ones.
#pragma once

#include <cstdint>

struct CPoint {
    int x = 0;
    int y = 0;

    CPoint() = default;
    CPoint(int x, int y) : x(x), y(y) {}
    bool operator==(const CPoint&) const = default;
    CPoint& offset(int dx, int dy) {
        x += dx;
        y += dy;
        return *this;
    }
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    CRect() = default;
    CRect(int left, int top, int right, int bottom) : left(left), top(top), right(right), bottom(bottom) {}
    bool operator==(const CRect&) const = default;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    CRect& offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& moveTo(int x, int y) { return offset(x - left, y - top); }
    CRect& inset(int dx, int dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    // Swaps the edges so that left <= right and top <= bottom.
    CRect& normalize() {
        if (left > right) {
            const int t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            const int t = top;
            top = bottom;
            bottom = t;
        }
        return *this;
    }
    bool rectOverlap(const CRect& r) const {
        return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
    }
    CRect intersection(const CRect& r) const {
        CRect i(left > r.left ? left : r.left, top > r.top ? top : r.top, right < r.right ? right : r.right,
                bottom < r.bottom ? bottom : r.bottom);
        if (i.isEmpty()) return CRect();
        return i;
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    CRect united(const CRect& r) const {
        if (r.isEmpty()) return *this;
        if (isEmpty()) return r;
        return CRect(left < r.left ? left : r.left, top < r.top ? top : r.top, right > r.right ? right : r.right,
                     bottom > r.bottom ? bottom : r.bottom);
    }
};

struct CColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    constexpr CColor() = default;
    constexpr CColor(int r, int g, int b, int a = 255)
        : red(static_cast<std::uint8_t>(r)), green(static_cast<std::uint8_t>(g)), blue(static_cast<std::uint8_t>(b)),
          alpha(static_cast<std::uint8_t>(a)) {}
    bool operator==(const CColor&) const = default;

    // Surfaces keep a pixel as 0xAARRGGBB, the layout both window systems take without conversion.
    constexpr std::uint32_t packed() const {
        return (static_cast<std::uint32_t>(alpha) << 24) | (static_cast<std::uint32_t>(red) << 16) |
               (static_cast<std::uint32_t>(green) << 8) | blue;
    }
    static constexpr CColor fromPacked(std::uint32_t p) {
        return CColor(static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff),
                      static_cast<int>(p >> 24));
    }
};

constexpr CColor kBlackCColor(0, 0, 0);
constexpr CColor kWhiteCColor(255, 255, 255);
constexpr CColor kGreyCColor(127, 127, 127);

// Mouse buttons and modifier keys as getMouseButtons reports them.
enum CButton : int {
    kLButton = 1,
    kMButton = 2,
    kRButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
};
