#include "spike/CLevelBar.h"

#include <cmath>

#include "controls/ControlColors.h"

namespace {

const CColor kHighlightFrame(153, 204, 255);
const CColor kHighlightBar(51, 153, 204);

}  // namespace

CLevelBar::CLevelBar(const CRect& rect, CControlListener* listener, int tag)
    : WithOffscreen(rect, listener, tag), barRange(rect.height() - 2) {
    // A bar too short to travel would divide by zero; one pixel is the least travel.
    if (barRange < 1) barRange = 1;
}

void CLevelBar::draw(CDrawContext* context) {
    if (!context || !offscreen || !offscreen->isValid()) return;
    const int width = getWidth(), height = getHeight();
    offscreen->setFillColor(controls::kBackground);
    offscreen->fillRect(CRect(0, 0, width, height));
    offscreen->setFrameColor(highlighted ? kHighlightFrame : controls::kFrameGrey);
    offscreen->drawRect(CRect(0, 0, width - 1, height - 1));
    offscreen->setFillColor(isDragging() ? controls::kDarkText : highlighted ? kHighlightBar : controls::kDimText);
    // A stored value outside 0..1 (a host may send one) still draws within the bar.
    float shown = value;
    if (!(shown >= 0.0f)) shown = 0.0f;
    if (shown > 1.0f) shown = 1.0f;
    const int top = static_cast<int>(barRange * (1.0f - shown));
    offscreen->fillRect(CRect(0, top, width - 1, height));
    offscreen->copyFrom(context, size, CPoint(0, 0));
    setDirty(false);
}

float CLevelBar::quantize(float v) { return std::floor(v * 8.0f + 0.5f) / 8.0f; }

void CLevelBar::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context) return;
    const float valueBefore = value;
    const int buttons = context->getMouseButtons();
    setValue(1.0f - static_cast<float>(where.y - size.top) / static_cast<float>(barRange));
    if (buttons & kShift) setValue(quantize(value));
    bounceValue();
    const float startValue = value;
    int movement = 0;
    // The click's own value is told too: a press released before the first poll still sets the
    // level. Each step reads the pointer first, so the last movement before the release counts.
    dragVertically(context, where, valueBefore, [&](int state, CPoint& at) {
        const int previousY = at.y;
        context->getMouseLocation(at);
        movement += at.y - previousY;
        setValue(startValue - static_cast<float>(movement) / static_cast<float>(barRange));
        if (state & kShift) setValue(quantize(value));
        bounceValue();
        return static_cast<float>(value);
    });
}
