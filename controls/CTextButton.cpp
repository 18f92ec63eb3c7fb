/*
 * Draws a label in a flat box and turns left clicks into value changes told to the listener. The
 * button's mouse call does not return until the release and runs idle work meanwhile; the toggle's
 * returns after one flip and leaves its value for the next click.
 */
#include "controls/CTextButton.h"

#include <cstring>

#include "controls/ControlColors.h"
#include "kit/CFrame.h"

CTextButton::CTextButton(const CRect& rect, CControlListener* listener, int tag, const char* label)
    : CControl(rect, listener, tag) {
    text[0] = '\0';
    if (label) {
        // strncpy writes no terminator when the label has 255 characters or more, so the last
        // element is set by hand.
        std::strncpy(text, label, kMaxText);
        text[kMaxText] = '\0';
    }
}

void CTextButton::draw(CDrawContext* context) {
    if (!context) return;
    bounceValue();
    context->setFillColor(controls::kBackground);
    context->setFrameColor(controls::kBackground);
    context->fillRect(size);
    context->drawRect(size);
    controls::setBoldFont(context);
    context->setFontColor(value >= 0.5f ? controls::kHighlight : controls::kDarkText);
    context->drawString(text, size, true, kCenterText);
    setDirty(false);
}

void CTextButton::mouse(CDrawContext* context, CPoint&) {
    if (!mouseEnabled || !context || !(context->getMouseButtons() & kLButton)) return;
    value = 1.0f;
    setDirty(true);
    if (listener) listener->valueChanged(context, this);
    // Any other button or modifier joining the left one counts as the release.
    while (context->getMouseButtons() == kLButton) doIdleStuff();
    value = 0.0f;
    setDirty(true);
    if (listener) listener->valueChanged(context, this);
}

CTextToggle::CTextToggle(const CRect& rect, CControlListener* listener, int tag, const char* label)
    : CTextButton(rect, listener, tag, label) {}

void CTextToggle::mouse(CDrawContext* context, CPoint&) {
    if (!mouseEnabled || !context || !(context->getMouseButtons() & kLButton)) return;
    // The cast truncates, so a fraction counts as off: 0.7 becomes 1, and 1 becomes 0.
    value = static_cast<int>(value) == 0 ? 1.0f : 0.0f;
    doIdleStuff();
    if (listener) listener->valueChanged(context, this);
}
