// A pop-up menu control. A click opens the list of entries over the frame, drawn by the kit; the
// list is modal: the mouse chooses an entry (press, move and release on it, or a second click on
// it), or a click outside closes it unchanged. Choosing entry k sets the value to k and tells the
// listener. The control's range stays 0 to 1: subclasses that show a fraction clamp with
// bounceValue, and the listener turns the index into what the plug-in takes.
#pragma once

#include <memory>

#include "kit/CParamDisplay.h"

// Styles of COptionMenu.
enum COptionMenuStyle : int {
    kPopupStyle = 1 << 0,  // the list opens at the control's top edge, not below it
    kCheckStyle = 1 << 1,  // the current entry carries a mark in the list
};

class COptionMenu : public CParamDisplay {
public:
    static constexpr int kMaxEntries = 64;
    static constexpr int kMaxEntryLength = 63;

    COptionMenu(const CRect& size, CControlListener* listener, int tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenClicked = nullptr, int style = 0);
    ~COptionMenu() override;

    // Adds text (cut to kMaxEntryLength) at index, or at the end when index is -1; false when full.
    bool addEntry(const char* text, int index = -1);
    bool removeAllEntry();
    int getNbEntries() const { return entryCount; }
    // The entry's text, or null for an index out of range.
    const char* getEntryText(int index) const;
    // Copies the entry's text into text (kMaxEntryLength + 1 bytes); false for an index out of range.
    bool getEntry(int index, char* text) const;
    // The value as an entry index, clamped into the entries.
    int getCurrent() const;
    bool setCurrent(int index);
    // The entry chosen by the last opening of the list, -1 when it was closed without a choice.
    int getLastResult() const { return lastResult; }
    bool isListOpen() const { return list != nullptr; }

    // Draws the current entry centred in the display's font and colours.
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool removed(CView* parent) override;

    // The rectangle the list covers when opened, within the frame.
    CRect listRect() const;
    static constexpr int kEntryHeight = 16;

private:
    class List;
    void closeList();

    std::unique_ptr<char[][kMaxEntryLength + 1]> entries;
    int entryCount = 0;
    int lastResult = -1;
    CBitmap* backgroundWhenClicked;
    std::unique_ptr<List> list;
};
