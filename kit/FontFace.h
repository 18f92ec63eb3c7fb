// Text for the kit: Arial's metrics through Liberation Sans Regular and Bold, compiled into the
// library, rasterised once per glyph and size and then only blended.
#pragma once

#include <cstdint>
#include <memory>

enum CFont {
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,         // 12 pixels
    kNormalFontSmall,    // 9 pixels
    kNormalFontSmaller,
    kNormalFontVerySmall,
    kSymbolFont,
};

enum CTxtFace {
    kNormalFace = 0,
    kBoldFace = 1,
};

enum CHoriTxtAlign {
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2,
};

// Character height in pixels (the em square, as Arial's sizes are given) of a kit font.
int standardFontSize(CFont font);

struct Glyph {
    bool ready = false;
    int advance = 0;     // whole pixels, as GDI places text
    int left = 0;        // bitmap offset from the pen
    int top = 0;         // bitmap offset from the baseline (negative: above)
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t[]> coverage;
};

// One face at one size: vertical metrics and the glyphs of Latin-1, rasterised on first use.
class FontFace {
public:
    FontFace();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool init(bool bold, int pixelHeight);
    bool isBold() const { return bold; }
    int size() const { return pixelHeight; }
    int ascent() const { return ascentPixels; }
    int lineHeight() const { return ascentPixels + descentPixels; }
    const Glyph& glyph(unsigned codepoint);
    int textWidth(const char* text);

private:
    bool bold = false;
    int pixelHeight = 0;
    int ascentPixels = 0;
    int descentPixels = 0;
    float scale = 0.0f;
    struct Rasteriser;  // stbtt_fontinfo, private to the implementation
    std::unique_ptr<Rasteriser> info;
    Glyph glyphs[256];
};

// The faces a frame's drawing uses, made on demand; a handful of sizes at most.
class FontCache {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Null only when memory runs out.
    FontFace* face(bool bold, int pixelHeight);

private:
    static constexpr int kMaxFaces = 16;
    std::unique_ptr<FontFace> faces[kMaxFaces];
};

// Decodes the next character of a text: UTF-8 when the bytes form it, else one Latin-1 byte.
// Characters beyond Latin-1 become '?'.
unsigned nextCharacter(const char*& text);
