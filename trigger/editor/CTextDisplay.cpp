/*
 * Paints a line of text over a filled background. The setters mark the display dirty only when the
 * value differs, so setting the same colour or alignment again causes no redraw.
 */
#include "trigger/editor/CTextDisplay.h"

#include "controls/ControlColors.h"

CTextDisplay::CTextDisplay(const CRect& rect) : CControl(rect, nullptr, 0) { setMouseEnabled(false); }

void CTextDisplay::setFontColor(const CColor& color) {
    if (color == fontColor) return;
    fontColor = color;
    setDirty(true);
}

void CTextDisplay::setBackColor(const CColor& color) {
    if (color == backColor) return;
    backColor = color;
    setDirty(true);
}

void CTextDisplay::setHoriAlign(int align) {
    if (align == horiAlign) return;
    horiAlign = align;
    setDirty(true);
}

void CTextDisplay::draw(CDrawContext* context) {
    if (!context) return;
    // One pixel further left and up than the text's area, so the background reaches beyond it on
    // those two sides.
    CRect border(size.left - 1, size.top - 1, size.right, size.bottom);
    border.normalize();
    context->setFrameColor(backColor);
    context->setFillColor(backColor);
    context->drawRect(border);
    context->fillRect(border);
    controls::setSmallFont(context);
    context->setFontColor(fontColor);
    // The buffer is public and may have been filled to its last byte; ending it here keeps
    // drawString within its 512 bytes.
    text[kTextSize - 1] = 0;
    // A value other than 0 or 1 aligns right.
    const CHoriTxtAlign align = horiAlign == 0 ? kLeftText : (horiAlign == 1 ? kCenterText : kRightText);
    context->drawString(text, size, true, align);
    setDirty(false);
}
