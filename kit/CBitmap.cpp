/*
 * Finds embedded PNGs by number, decodes them into packed 32-bit pixels and draws them clipped
 * onto a surface. Tables are registered first, since a bitmap looks up its resource once, while
 * being constructed. A failed lookup, decode or allocation leaves data null and the size zero,
 * which isLoaded reports and draw skips.
 */
#include "kit/CBitmap.h"

#include <new>

// The kit's only compilation of the PNG decoder, private to this file.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

#include "kit/CDrawContext.h"

namespace {

struct ResourceTable {
    const EmbeddedResource* entries;
    int count;
};
constexpr int kMaxTables = 8;
// Shared by all bitmaps and not locked, so registration must not overlap a lookup on another
// thread. Only the table's address is kept; the table must stay alive.
ResourceTable tables[kMaxTables];
int tableCount = 0;

}  // namespace

// The repeat check comes before the capacity check, so a known table still gets true when all
// eight places are taken; a ninth table gets false.
bool CBitmap::registerResources(const EmbeddedResource* table, int count) {
    if (!table || count <= 0) return false;
    for (int i = 0; i < tableCount; ++i)
        if (tables[i].entries == table) return true;
    if (tableCount == kMaxTables) return false;
    tables[tableCount++] = ResourceTable{table, count};
    return true;
}

// Tables are searched in order of registration, so the earliest one wins when two use the same
// number.
const EmbeddedResource* CBitmap::findResource(int id) {
    for (int t = 0; t < tableCount; ++t)
        for (int i = 0; i < tables[t].count; ++i)
            if (tables[t].entries[i].id == id) return &tables[t].entries[i];
    return nullptr;
}

CBitmap::CBitmap(int id) : resourceId(id) {
    if (const EmbeddedResource* resource = findResource(id)) decode(resource->data, resource->size);
}

CBitmap::CBitmap(int w, int h) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return;
    // The trailing parentheses zero the pixels, giving transparent black.
    data.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(w) * h]());
    if (!data) return;
    width = w;
    height = h;
}

CBitmap::CBitmap(const unsigned char* png, std::size_t size) { decode(png, size); }

CBitmap::~CBitmap() = default;

// The caller must not touch the bitmap after giving back its reference.
void CBitmap::forget() {
    // Bitmaps are made with new and shared by counting; the last reference ends the object.
    if (--references == 0) delete this;
}

BitmapReference loadBitmap(int resourceId) { return BitmapReference(new (std::nothrow) CBitmap(resourceId)); }

void CBitmap::decode(const unsigned char* png, std::size_t size) {
    // The decoder takes the length as an int, hence the upper limit.
    if (!png || size == 0 || size > 0x7fffffff) return;
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which the i * 4 steps below rely on.
    unsigned char* rgba = stbi_load_from_memory(png, static_cast<int>(size), &w, &h, &channels, 4);
    if (!rgba) return;
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384)
        data.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(w) * h]);
    if (data) {
        width = w;
        height = h;
        for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i)
            data[i] = CColor(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]).packed();
    }
    stbi_image_free(rgba);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (!context || !data) return;
    const PixelSurface& target = context->getSurface();
    CRect area = rect;
    area.normalize();
    const CRect visible = area.intersection(context->getClipRect());
    for (int y = visible.top; y < visible.bottom; ++y) {
        // Measured from the unclipped top, so clipping hides rows without shifting the picture:
        // with area.top 10, a clip starting at 12 and offset.y 5, the first row drawn reads source
        // row 7.
        const int sy = offset.y + (y - area.top);
        if (sy < 0 || sy >= height) continue;
        const std::uint32_t* source = data.get() + static_cast<std::size_t>(sy) * width;
        std::uint32_t* row = target.pixels + static_cast<std::size_t>(y) * target.width;
        for (int x = visible.left; x < visible.right; ++x) {
            const int sx = offset.x + (x - area.left);
            if (sx < 0 || sx >= width) continue;
            const std::uint32_t p = source[sx];
            const unsigned alpha = p >> 24;
            if (alpha == 255) {
                row[x] = p;
            } else if (alpha != 0) {
                // Artwork with soft edges lies over what is there; the surface keeps its own alpha.
                const unsigned inverse = 255 - alpha;
                const std::uint32_t d = row[x];
                // Adding 127 rounds to nearest, and the division happens before the shift back.
                // Source 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 = 150.
                auto mix = [&](int shift) {
                    return (((p >> shift) & 0xff) * alpha + ((d >> shift) & 0xff) * inverse + 127) / 255 << shift;
                };
                row[x] = (d & 0xff000000u) | mix(16) | mix(8) | mix(0);
            }
        }
    }
}
