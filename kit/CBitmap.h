// Bitmaps: PNGs compiled into the plug-in and found by resource number, decoded once per CBitmap.
// Reference counted: whoever keeps a bitmap calls remember, whoever is done with it forget; the
// creator holds the first reference.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/EmbeddedResource.h"
#include "kit/Geometry.h"

class CDrawContext;

class CBitmap {
public:
    // Decodes the registered PNG with this number; isLoaded() tells whether there was one.
    explicit CBitmap(int resourceId);
    // A blank bitmap of this size (transparent black), to be drawn into through pixels().
    CBitmap(int width, int height);
    // Decodes a PNG held in memory.
    CBitmap(const unsigned char* png, std::size_t size);
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    bool isLoaded() const { return data != nullptr; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getResourceId() const { return resourceId; }
    std::uint32_t* pixels() { return data.get(); }

    // Copies the pixels starting at offset into rect of the context; what lies outside either is left
    // alone. Opaque pixels are copied, transparent ones skipped, the others blended over the surface.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());

    void remember() { ++references; }
    void forget();

    // Makes a table of embedded PNGs (from embed_resources) known to CBitmap(resourceId). A plug-in
    // registers its own once, for example in its editor's constructor; repeating it is harmless.
    static bool registerResources(const EmbeddedResource* table, int count);
    static const EmbeddedResource* findResource(int resourceId);

private:
    ~CBitmap();
    void decode(const unsigned char* png, std::size_t size);

    int resourceId = -1;
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint32_t[]> data;
    int references = 1;
};

// One reference to a bitmap, given back (forget) when it ends: what holds a bitmap for a while holds
// one of these.
struct ForgetBitmap {
    void operator()(CBitmap* bitmap) const { bitmap->forget(); }
};
using BitmapReference = std::unique_ptr<CBitmap, ForgetBitmap>;

// A bitmap decoded from a registered resource, with its creator's reference; null only when memory
// runs out (isLoaded() tells whether the resource was there).
BitmapReference loadBitmap(int resourceId);
