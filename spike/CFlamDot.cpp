/*
 * Shows the control's value as one of two pictures, split at 0.5, and flips it between exactly 0
 * and 1 on a left click, then tells the listener.
 */
#include "spike/CFlamDot.h"

#include "controls/ControlColors.h"
#include "controls/SmoothDisc.h"

// Half the shorter side, so an 8 by 8 rect gives 4.
CFlamDot::CFlamDot(const CRect& rect, CControlListener* listener, int tag)
    : CControl(rect, listener, tag),
      radius(0.5f * static_cast<float>(rect.width() < rect.height() ? rect.width() : rect.height())) {}

void CFlamDot::draw(CDrawContext* context) {
    if (!context) return;
    context->setFillColor(controls::kBackground);
    context->setFrameColor(controls::kBackground);
    context->fillRect(size);
    context->drawRect(size);
    const float x = static_cast<float>(size.left + size.right) * 0.5f;
    const float y = static_cast<float>(size.top + size.bottom) * 0.5f;
    if (value >= 0.5f) {
        context->setFillColor(controls::kHighlight);
        fillSmoothDisc(context, x, y, radius);
    } else {
        context->setFillColor(controls::kDimText);
        fillSmoothDisc(context, x, y, radius);
        context->setFillColor(controls::kBackground);
        // Background painted over the grey disc leaves a ring one pixel wide, so it must come
        // second.
        fillSmoothDisc(context, x, y, radius - 1.0f);
    }
    setDirty(false);
}

void CFlamDot::mouse(CDrawContext* context, CPoint&) {
    if (!mouseEnabled || !context || !(context->getMouseButtons() & kLButton)) return;
    // A value in between is settled too: 0.7 counts as on and becomes 0.
    value = value >= 0.5f ? 0.0f : 1.0f;
    doIdleStuff();
    if (listener) listener->valueChanged(context, this);
}
