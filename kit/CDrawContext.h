// Drawing on a kit surface. Every pixel is computed here, the same on every platform; the window
// only shows the result.
//
// Rules the controls rely on:
//   fillRect(r) covers x from r.left + 1 up to, not including, r.right, and y likewise from r.top + 1;
//   drawRect(r) is the outline through the four corners, both ends included;
//   lines are 1 pixel wide and include both ends;
//   drawString draws one line, vertically centred in its rectangle and cut off at its edges;
//   left alignment starts 1 pixel in; opaque text first fills its cell with the fill colour.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/FontFace.h"
#include "kit/Geometry.h"

class CFrame;
class FontCache;

// Row-major 0xAARRGGBB pixels.
struct PixelSurface {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

class CDrawContext {
public:
    // Draws on surface (not owned); mouse state and fonts come from the frame when there is one.
    CDrawContext(CFrame* frame, const PixelSurface& surface);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    void setFont(CFont font, int size = 0, int style = kNormalFace);
    void setFontColor(const CColor& color) { fontColor = color; }
    void setFillColor(const CColor& color) { fillColor = color; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFontColor() const { return fontColor; }
    CColor getFillColor() const { return fillColor; }
    CColor getFrameColor() const { return frameColor; }

    void moveTo(const CPoint& point) { penPosition = point; }
    void lineTo(const CPoint& point);
    CPoint getPenPosition() const { return penPosition; }
    void drawRect(const CRect& rect);
    void fillRect(const CRect& rect);
    void fillEllipse(const CRect& rect);
    void drawString(const char* text, const CRect& rect, bool opaque = false, CHoriTxtAlign align = kCenterText);
    int getStringWidth(const char* text);

    CColor getPoint(const CPoint& point) const;
    void drawPoint(const CPoint& point, const CColor& color);

    int getMouseButtons();
    void getMouseLocation(CPoint& point);

    // Drawing outside the clip rectangle (always within the surface) changes nothing.
    void setClipRect(const CRect& rect);
    CRect getClipRect() const { return clip; }
    void resetClipRect();

    CFrame* getFrame() const { return frame; }
    const PixelSurface& getSurface() const { return surface; }
    int getWidth() const { return surface.width; }
    int getHeight() const { return surface.height; }

protected:
    void setSurface(const PixelSurface& newSurface);
    void plot(int x, int y, std::uint32_t pixel) {
        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            surface.pixels[static_cast<std::size_t>(y) * surface.width + x] = pixel;
    }
    // Fills [x0, x1) x [y0, y1) within the clip.
    void fillSpan(int x0, int y0, int x1, int y1, std::uint32_t pixel);
    FontFace* currentFace();

    CFrame* frame;
    PixelSurface surface;
    CRect clip;
    CColor fontColor = kWhiteCColor;
    CColor fillColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CPoint penPosition;
    bool fontBold = false;
    int fontSize = 12;
    std::unique_ptr<FontCache> ownFonts;  // for a context without a frame
};

// A drawing surface of its own, copied onto another context in one piece.
class COffscreenContext : public CDrawContext {
public:
    COffscreenContext(CFrame* frame, int width, int height, const CColor& background = kBlackCColor);
    ~COffscreenContext() override;

    // False when the pixels could not be allocated; drawing then changes nothing.
    bool isValid() const { return pixels != nullptr; }
    // Copies this surface, starting at offset, into destRect of dest.
    void copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& offset = CPoint());

private:
    std::unique_ptr<std::uint32_t[]> pixels;
};
