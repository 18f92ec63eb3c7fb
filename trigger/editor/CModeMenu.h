// A pop-up menu of a mode parameter that shows its current entry as plain centred text. The value
// is the parameter's fraction; a choice of entry k comes to the listener as the value k, which the
// editor scales by the number of entries.
#pragma once

#include "kit/COptionMenu.h"

class CModeMenu : public COptionMenu {
public:
    CModeMenu(const CRect& size, CControlListener* listener, int tag, const char* const* entries, int count);

    void draw(CDrawContext* context) override;
    int getEntryCount() const { return entryTotal; }
    // The columns, from the left edge, that the text may use when a later control covers the
    // rest of the rectangle; 0 (the default) for the whole width.
    void setTextWidth(int width) { textWidth = width; }
    // The columns, from the left edge, that the menu paints where the artwork's border runs through
    // the rest of the rectangle; 0 (the default) for the rectangle filled and outlined whole. The
    // text keeps its place.
    void setPaintedWidth(int width) { paintedWidth = width; }

private:
    // The bold size the entries are drawn in: the bold font's, or the largest smaller one in which
    // the widest entry fits the room. One size for all, so the text keeps its size across modes.
    int entrySize(CDrawContext* context, int room);

    int entryTotal;
    int textWidth = 0;
    int paintedWidth = 0;
};
