// Buttons labelled with text: CTextButton is pressed while held (value 1, then 0 on release, each
// reported); CTextToggle flips between off (0) and on (1) with each click. The text is blue while
// the value is at least 0.5.
#pragma once

#include "kit/CControl.h"

class CTextButton : public CControl {
public:
    static constexpr int kMaxText = 255;

    CTextButton(const CRect& size, CControlListener* listener, int tag, const char* text);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    const char* getText() const { return text; }

protected:
    char text[kMaxText + 1];
};

class CTextToggle : public CTextButton {
public:
    CTextToggle(const CRect& size, CControlListener* listener, int tag, const char* text);

    void mouse(CDrawContext* context, CPoint& where) override;
};
