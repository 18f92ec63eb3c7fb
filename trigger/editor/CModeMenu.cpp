#include "trigger/editor/CModeMenu.h"

#include "controls/ControlColors.h"

namespace {

// Below this the text grows hard to read; an entry that does not fit even so is cut at the edges.
constexpr int kSmallestSize = 9;

}  // namespace

CModeMenu::CModeMenu(const CRect& rect, CControlListener* listener, int tag, const char* const* entries, int count)
    : COptionMenu(rect, listener, tag, nullptr, nullptr, kPopupStyle), entryTotal(count) {
    for (int i = 0; i < count; ++i) addEntry(entries[i]);
}

// Tries sizes downwards and stops at the first that fits; kSmallestSize is returned without being
// measured. The context is left with the last font tried, so draw must set the font again with the
// result.
int CModeMenu::entrySize(CDrawContext* context, int room) {
    int size = controls::kBoldFontSize;
    for (; size > kSmallestSize; --size) {
        context->setFont(kNormalFont, size, kBoldFace);
        int widest = 0;
        for (int i = 0; i < getNbEntries(); ++i) {
            const int width = context->getStringWidth(getEntryText(i));
            if (width > widest) widest = width;
        }
        if (widest <= room) break;
    }
    return size;
}

void CModeMenu::draw(CDrawContext* context) {
    if (!context) return;
    bounceValue();
    context->setFillColor(controls::kBackground);
    context->setFrameColor(controls::kBackground);
    // The outline covers the right edge's column as well, hence the one less.
    CRect painted = size;
    if (paintedWidth > 0 && paintedWidth < size.width()) painted.right = painted.left + paintedWidth - 1;
    context->fillRect(painted);
    context->drawRect(painted);
    CRect area = size;
    if (textWidth > 0 && textWidth < size.width()) area.right = area.left + textWidth;
    // A pixel clear of the text on either side.
    context->setFont(kNormalFont, entrySize(context, area.width() - 2), kBoldFace);
    context->setFontColor(controls::kDarkText);
    const int last = entryTotal > 0 ? entryTotal - 1 : 0;
    int index = static_cast<int>(value * static_cast<float>(last));
    if (index > last) index = last;
    if (index < 0) index = 0;
    const char* text = getEntryText(index);
    context->drawString(text ? text : "", area, true, kCenterText);
    setDirty(false);
}
