/*
 * Turns characters into cached coverage bitmaps and pixel widths. FontCache::face finds or builds
 * the face for a weight and height, FontFace::init loads the embedded font and scales its metrics,
 * and glyph rasterises a character when it is first asked for. textWidth steps through a string
 * with nextCharacter and adds up the same rounded advances that glyph stores. init has to succeed
 * before glyph is called, because glyph uses the rasteriser without checking for it.
 */
#include "kit/FontFace.h"

#include <cmath>
#include <new>
#include <utility>

// The kit's only compilation of the rasteriser, private to this file.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "KitFonts.h"

namespace {

const EmbeddedResource* fontFile(bool bold) {
    const char* wanted = bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
    for (int i = 0; i < KitFonts_count; ++i) {
        const char* a = KitFonts[i].name;
        const char* b = wanted;
        while (*a && *a == *b) ++a, ++b;
        // The loop stops at the first difference or at the end of a, so equal characters here are
        // both terminators; a name that is only a prefix does not match.
        if (*a == *b) return &KitFonts[i];
    }
    return nullptr;
}

// Rounds halves upwards for negative values too: -2.5 gives -2.
int roundToInt(float value) { return static_cast<int>(std::floor(value + 0.5f)); }

}  // namespace

int standardFontSize(CFont font) {
    switch (font) {
        case kNormalFontVeryBig: return 18;
        case kNormalFontBig: return 14;
        case kNormalFontSmall: return 9;
        case kNormalFontSmaller: return 8;
        case kNormalFontVerySmall: return 7;
        case kSystemFont:
        case kNormalFont:
        case kSymbolFont:
        default: return 12;
    }
}

struct FontFace::Rasteriser : stbtt_fontinfo {};

// Defined here, where Rasteriser is complete, because the unique_ptr holding it cannot delete an
// incomplete type.
FontFace::FontFace() = default;
FontFace::~FontFace() = default;

bool FontFace::init(bool wantBold, int height) {
    const EmbeddedResource* file = fontFile(wantBold);
    if (!file) return false;
    std::unique_ptr<Rasteriser> made(new (std::nothrow) Rasteriser);
    if (!made) return false;
    stbtt_fontinfo* font = made.get();
    if (!stbtt_InitFont(font, file->data, stbtt_GetFontOffsetForIndex(file->data, 0))) return false;
    info = std::move(made);
    bold = wantBold;
    pixelHeight = height;
    scale = stbtt_ScaleForMappingEmToPixels(font, static_cast<float>(height));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(font, &ascent, &descent, &gap);
    ascentPixels = roundToInt(static_cast<float>(ascent) * scale);
    // The font gives its descent as a negative number below the baseline; the sign is flipped so
    // that lineHeight can add the two.
    descentPixels = roundToInt(static_cast<float>(-descent) * scale);
    return true;
}

const Glyph& FontFace::glyph(unsigned codepoint) {
    Glyph& g = glyphs[codepoint & 0xff];
    if (g.ready) return g;
    // Set before the work, so a glyph with no pixels (a space) or a failed allocation is not tried
    // again; it keeps its advance and a zero width and height.
    g.ready = true;
    stbtt_fontinfo* font = info.get();
    const int index = stbtt_FindGlyphIndex(font, static_cast<int>(codepoint & 0xff));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(font, index, &advance, &bearing);
    g.advance = roundToInt(static_cast<float>(advance) * scale);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(font, index, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return g;
    g.coverage.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(x1 - x0) * (y1 - y0)]);
    if (!g.coverage) return g;
    stbtt_MakeGlyphBitmap(font, g.coverage.get(), x1 - x0, y1 - y0, x1 - x0, scale, scale, index);
    g.left = x0;
    g.top = y0;
    g.width = x1 - x0;
    g.height = y1 - y0;
    return g;
}

int FontFace::textWidth(const char* text) {
    int width = 0;
    while (text && *text) width += glyph(nextCharacter(text)).advance;
    return width;
}

FontCache::~FontCache() = default;

FontFace* FontCache::face(bool bold, int pixelHeight) {
    // Clamped before the search, so that requests for 200 and 500 pixels share one face.
    if (pixelHeight < 1) pixelHeight = 1;
    if (pixelHeight > 200) pixelHeight = 200;
    for (const auto& f : faces)
        if (f && f->isBold() == bold && f->size() == pixelHeight) return f.get();
    int slot = 0;
    while (slot < kMaxFaces && faces[slot]) ++slot;
    // Moving the faces down destroys the one in slot 0, so a pointer returned earlier must not be
    // kept across a call that may add a face.
    if (slot == kMaxFaces) {
        // Editors use two or three sizes; a caller cycling through many gets the oldest slot reused.
        for (int i = 1; i < kMaxFaces; ++i) faces[i - 1] = std::move(faces[i]);
        slot = kMaxFaces - 1;
    }
    std::unique_ptr<FontFace> f(new (std::nothrow) FontFace);
    if (!f || !f->init(bold, pixelHeight)) return nullptr;
    faces[slot] = std::move(f);
    return faces[slot].get();
}

unsigned nextCharacter(const char*& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned c = s[0];
    // A terminator fails the continuation test and && stops there, so no byte after the end is
    // read. The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xc0 && c < 0xe0 && (s[1] & 0xc0) == 0x80) {
        const unsigned code = ((c & 0x1f) << 6) | (s[1] & 0x3f);
        // A smaller code is an overlong form; its first byte is then taken alone as Latin-1.
        if (code >= 0x80) {
            text += 2;
            return code <= 0xff ? code : '?';
        }
    } else if (c >= 0xe0 && c < 0xf0 && (s[1] & 0xc0) == 0x80 && (s[2] & 0xc0) == 0x80) {
        text += 3;
        return '?';
    } else if (c >= 0xf0 && c < 0xf8 && (s[1] & 0xc0) == 0x80 && (s[2] & 0xc0) == 0x80 && (s[3] & 0xc0) == 0x80) {
        text += 4;
        return '?';
    }
    text += 1;
    return c;
}
