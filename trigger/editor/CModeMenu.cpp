#include "trigger/editor/CModeMenu.h"

#include "controls/ControlColors.h"

CModeMenu::CModeMenu(const CRect& rect, CControlListener* listener, int tag, const char* const* entries, int count)
    : COptionMenu(rect, listener, tag, nullptr, nullptr, kPopupStyle), entryTotal(count) {
    for (int i = 0; i < count; ++i) addEntry(entries[i]);
}

void CModeMenu::draw(CDrawContext* context) {
    if (!context) return;
    bounceValue();
    context->setFillColor(controls::kBackground);
    context->setFrameColor(controls::kBackground);
    context->fillRect(size);
    context->drawRect(size);
    controls::setBoldFont(context);
    context->setFontColor(controls::kDarkText);
    const int last = entryTotal > 0 ? entryTotal - 1 : 0;
    int index = static_cast<int>(value * static_cast<float>(last));
    if (index > last) index = last;
    if (index < 0) index = 0;
    const char* text = getEntryText(index);
    context->drawString(text ? text : "", size, true, kCenterText);
    setDirty(false);
}
