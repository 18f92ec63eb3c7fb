// A one-line text field without a mouse: the sample's path.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/CControl.h"

class CTextDisplay : public CControl {
public:
    static constexpr int kTextSize = 512;

    explicit CTextDisplay(const CRect& size);

    void draw(CDrawContext* context) override;
    void setFontColor(const CColor& color);
    void setBackColor(const CColor& color);
    // 0 left, 1 centre, 2 right.
    void setHoriAlign(int align);

    // Written by the editor, which marks the display dirty.
    char text[kTextSize] = {};

private:
    int horiAlign = 2;
    CColor fontColor{51, 51, 51};
    CColor backColor{204, 204, 204};
};
