/*
 * A menu control that keeps its entries in a fixed table of strings and shows the current one as
 * its text. A left press opens a list as the frame's modal view and runs a polling loop, in which
 * the idle call lets the frame handle events and draw the list. The choice ends up in value and
 * lastResult and is reported to the listener once the list is closed. The menu owns the list and
 * the frame only points to it, so closeList() has to detach it before deleting it.
 */
#include "kit/COptionMenu.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kit/CBitmap.h"
#include "kit/CFrame.h"

namespace {

constexpr CColor kListBack(240, 240, 240);
constexpr CColor kListFrame(51, 51, 51);
constexpr CColor kListText(0, 0, 0);
constexpr CColor kListHover(0, 153, 204);
constexpr CColor kListHoverText(255, 255, 255);
constexpr int kListFontSize = 12;
constexpr int kTextInset = 6;
// Pointer movement, in pixels, that turns the opening press into a press-drag-release choice.
constexpr int kDragSlop = 3;

}  // namespace

// The open list: a view over every other one, while the menu's mouse loop runs.
class COptionMenu::List : public CView {
public:
    List(const CRect& rect, COptionMenu* menu) : CView(rect), menu(menu) {}

    int entryAt(const CPoint& where) const {
        if (!size.pointInside(where)) return -1;
        // The 1 skips the frame line. On that top line the division gives -1 / kEntryHeight, which
        // truncates to 0 and counts as the first entry; the bottom line gives entryCount and is
        // rejected.
        const int index = (where.y - size.top - 1) / kEntryHeight;
        return index >= 0 && index < menu->entryCount ? index : -1;
    }
    void setHover(int index) {
        // Only a real change marks the list dirty, so a pointer resting on one entry causes no
        // redrawing on each pass of the loop.
        if (index != hover) {
            hover = index;
            setDirty(true);
        }
    }

    void draw(CDrawContext* context) override {
        context->setFillColor(kListBack);
        // Left and top are lowered by 1 because fillRect starts one pixel in. The outline below
        // includes both its ends, so its right and bottom are lowered instead.
        context->fillRect(CRect(size.left - 1, size.top - 1, size.right, size.bottom));
        context->setFrameColor(kListFrame);
        context->drawRect(CRect(size.left, size.top, size.right - 1, size.bottom - 1));
        context->setFont(kNormalFont, kListFontSize, kNormalFace);
        const bool mark = (menu->style & kCheckStyle) != 0;
        const int current = menu->getCurrent();
        for (int i = 0; i < menu->entryCount; ++i) {
            const CRect cell(size.left + 1, size.top + 1 + i * kEntryHeight, size.right - 1,
                             size.top + 1 + (i + 1) * kEntryHeight);
            if (i == hover) {
                context->setFillColor(kListHover);
                context->fillRect(CRect(cell.left - 1, cell.top - 1, cell.right, cell.bottom));
            }
            context->setFontColor(i == hover ? kListHoverText : kListText);
            // The text begins at cell.left + 11 (inset 6, then 4, then the 1 of left alignment),
            // which leaves the space before it for the mark.
            context->drawString(menu->entries[i], CRect(cell.left + kTextInset + 4, cell.top, cell.right, cell.bottom),
                                false, kLeftText);
            if (mark && i == current) {
                // A small square marks the current entry.
                context->setFillColor(i == hover ? kListHoverText : kListText);
                const int cy = (cell.top + cell.bottom) / 2;
                // fillRect skips the first column and row, so this is 3 by 3 pixels: cell.left + 3
                // to + 5, and cy - 2 to cy.
                context->fillRect(CRect(cell.left + 2, cy - 3, cell.left + 6, cy + 1));
            }
        }
        setDirty(false);
    }

private:
    COptionMenu* menu;
    int hover = -1;
};

COptionMenu::COptionMenu(const CRect& rect, CControlListener* listener, int tag, CBitmap* bitmap, CBitmap* whenClicked,
                         int menuStyle)
    : CParamDisplay(rect, bitmap, menuStyle),
      entries(new (std::nothrow) char[kMaxEntries][kMaxEntryLength + 1]),
      backgroundWhenClicked(whenClicked) {
    setListener(listener);
    setTag(tag);
    // This reference is given back by forget() in the destructor.
    if (backgroundWhenClicked) backgroundWhenClicked->remember();
}

COptionMenu::~COptionMenu() {
    closeList();
    if (backgroundWhenClicked) backgroundWhenClicked->forget();
}

bool COptionMenu::addEntry(const char* text, int index) {
    // If the table could not be allocated, nothing can be added; entryCount then stays 0 and no
    // other method reads the table.
    if (!entries || entryCount >= kMaxEntries) return false;
    // An index outside 0 to entryCount means append.
    if (index < 0 || index > entryCount) index = entryCount;
    // Moving from the end down keeps each entry from being overwritten before it is copied. With
    // A, B, C and index 1, C goes to slot 3, B to slot 2, and slot 1 is free.
    for (int i = entryCount; i > index; --i) std::memcpy(entries[i], entries[i - 1], kMaxEntryLength + 1);
    std::strncpy(entries[index], text ? text : "", kMaxEntryLength);
    // strncpy writes no terminator when the text fills the whole length, so it is set here; longer
    // text is cut.
    entries[index][kMaxEntryLength] = '\0';
    ++entryCount;
    setDirty(true);
    return true;
}

bool COptionMenu::removeAllEntry() {
    // The old strings stay in the table, but entryCount bounds each read, so they can no longer be
    // reached.
    entryCount = 0;
    setDirty(true);
    return true;
}

const char* COptionMenu::getEntryText(int index) const {
    return index >= 0 && index < entryCount ? entries[index] : nullptr;
}

bool COptionMenu::getEntry(int index, char* text) const {
    const char* entry = getEntryText(index);
    if (!entry || !text) return false;
    // The whole slot is copied however short the entry is, so text must have room for
    // kMaxEntryLength + 1 bytes.
    std::memcpy(text, entry, kMaxEntryLength + 1);
    return true;
}

int COptionMenu::getCurrent() const {
    int index = static_cast<int>(value);
    // A value beyond the end gives the last entry: 7 with 5 entries gives 4. An empty menu gives
    // 0, although there is no entry 0, so the text still has to be checked for null.
    if (index >= entryCount) index = entryCount - 1;
    return index < 0 ? 0 : index;
}

bool COptionMenu::setCurrent(int index) {
    if (index < 0 || index >= entryCount) return false;
    // The listener is not called here, unlike after a choice made with the mouse.
    value = static_cast<float>(index);
    return true;
}

void COptionMenu::draw(CDrawContext* context) {
    const char* text = getEntryText(getCurrent());
    drawText(context, text ? text : "");
    setDirty(false);
}

CRect COptionMenu::listRect() const {
    int widest = size.width();
    if (frame && frame->getDrawContext()) {
        CDrawContext* context = frame->getDrawContext();
        // This must be the same font the list draws with, or the measured widths would not fit its
        // text.
        context->setFont(kNormalFont, kListFontSize, kNormalFace);
        for (int i = 0; i < entryCount; ++i) {
            const int w = context->getStringWidth(entries[i]) + 2 * kTextInset + 6;
            if (w > widest) widest = w;
        }
    }
    const int height = entryCount * kEntryHeight + 2;
    CRect r(size.left, (style & kPopupStyle) ? size.top : size.bottom, size.left + widest, 0);
    r.bottom = r.top + height;
    if (frame) {
        // Kept inside the frame: moved up and left as far as needed, then cut.
        const CRect area = frame->getViewSize();
        // With a frame 400 high, a list from 350 to 550 moves up by 150 and starts at 200. The top
        // and left corrections come last, so a list larger than the frame keeps its beginning and
        // loses its end.
        if (r.bottom > area.bottom) r.offset(0, area.bottom - r.bottom);
        if (r.right > area.right) r.offset(area.right - r.right, 0);
        if (r.top < area.top) r.offset(0, area.top - r.top);
        if (r.left < area.left) r.offset(area.left - r.left, 0);
        r = r.intersection(area);
    }
    return r;
}

void COptionMenu::closeList() {
    if (!list) return;
    // setModalView() reads the size of the view it replaces, so it has to run before the list is
    // deleted.
    if (frame && frame->getModalView() == list.get()) frame->setModalView(nullptr);
    list.reset();
}

bool COptionMenu::removed(CView* parent) {
    // The frame pointer is still set at this point, so the list can be detached from the frame
    // properly.
    closeList();
    return CParamDisplay::removed(parent);
}

void COptionMenu::mouse(CDrawContext* context, CPoint& where) {
    // An open list also stops a second call from starting another loop inside the first.
    if (!mouseEnabled || !context || !frame || list || entryCount == 0) return;
    if (!(context->getMouseButtons() & kLButton)) return;
    list.reset(new (std::nothrow) List(listRect(), this));
    if (!list) return;
    frame->setModalView(list.get());
    CBitmap* keep = background;
    if (backgroundWhenClicked) {
        background = backgroundWhenClicked;
        setDirty(true);
    }

    const CPoint press = where;
    bool moved = false;
    bool released = false;
    bool pressedAgain = false;
    int chosen = -1;
    for (;;) {
        const int buttons = context->getMouseButtons();
        // Starts from the press, because getMouseLocation leaves the point alone when there is no
        // window to ask.
        CPoint at = where;
        context->getMouseLocation(at);
        const int hover = list->entryAt(at);
        list->setHover(hover);
        if (std::abs(at.x - press.x) > kDragSlop || std::abs(at.y - press.y) > kDragSlop) moved = true;
        const bool down = (buttons & (kLButton | kMButton | kRButton)) != 0;
        // There are two ways to choose. Pressing at y = 10, dragging to y = 40 and releasing takes
        // the entry there, since 30 exceeds the slop of 3. Releasing without such a move leaves
        // the list open, and a second press decides.
        if (!released) {
            // Still the opening press: releasing it on an entry after moving chooses that entry.
            if (!down) {
                released = true;
                if (moved) {
                    chosen = hover;
                    break;
                }
            }
        } else if (!pressedAgain) {
            if (down) {
                pressedAgain = true;
                // A second click: on an entry with the left button it chooses; anywhere else it closes.
                chosen = (buttons & kLButton) && !(buttons & (kMButton | kRButton)) ? hover : -1;
            }
        } else if (!down) {
            break;  // the second click's release ends the menu, so it does not reach another view
        }
        // With no more input to come, the release being waited for would never arrive; chosen
        // keeps what it has, -1 if nothing was picked.
        if (frame->mouseInputEnded()) break;
        doIdleStuff();
    }

    // The list is gone and the normal background is back before the listener runs, so it finds the
    // menu in its resting state.
    closeList();
    if (backgroundWhenClicked) {
        background = keep;
        setDirty(true);
    }
    // Holds -1 when the menu was closed without a choice. Picking the entry that is already
    // current still informs the listener.
    lastResult = chosen;
    if (chosen >= 0) {
        value = static_cast<float>(chosen);
        setDirty(true);
        if (listener) listener->valueChanged(context, this);
    }
}
