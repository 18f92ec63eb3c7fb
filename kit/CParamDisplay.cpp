/*
 * Paints a value as text: draw formats the number and drawText fills the background first, then
 * puts the text over it, so a subclass can pass drawText a string of its own.
 */
#include "kit/CParamDisplay.h"

#include <cstdio>

#include "kit/CBitmap.h"

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* bitmap, int style) : CControl(rect, nullptr, 0, bitmap), style(style) {}

void CParamDisplay::setFont(CFont newFont, int newSize, int newStyle) {
    font = newFont;
    fontSize = newSize;
    fontStyle = newStyle;
    setDirty(true);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text) {
    if (background) {
        background->draw(context, size);
    } else {
        context->setFillColor(backColor);
        context->fillRect(size);
        context->setFrameColor(frameColor);
        context->drawRect(size);
    }
    context->setFont(font, fontSize, fontStyle);
    context->setFontColor(fontColor);
    context->setFillColor(backColor);
    context->drawString(text, size, false, horiAlign);
}

void CParamDisplay::draw(CDrawContext* context) {
    char text[32];
    // Two decimals, so 0.5 shows as "0.50"; snprintf cuts anything longer than 31 characters and
    // still ends the string.
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    drawText(context, text);
    setDirty(false);
}
