// A view that shows a value as text; the base of displays that draw something of their own.
#pragma once

#include "kit/CControl.h"

class CParamDisplay : public CControl {
public:
    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, int style = 0);

    void setFont(CFont newFont, int newSize = 0, int newStyle = kNormalFace);
    void setFontColor(const CColor& color) { fontColor = color; }
    void setBackColor(const CColor& color) { backColor = color; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    void setHoriAlign(CHoriTxtAlign align) { horiAlign = align; }
    CColor getFontColor() const { return fontColor; }
    CColor getBackColor() const { return backColor; }
    int getStyle() const { return style; }

    void draw(CDrawContext* context) override;

protected:
    // Fills the background and draws text in the display's font, colours and alignment.
    void drawText(CDrawContext* context, const char* text);

    int style;
    CFont font = kNormalFontSmall;
    int fontSize = 0;
    int fontStyle = kNormalFace;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
};
