#include "spike/CLevelBar.h"

#include <cmath>

#include "controls/ControlColors.h"
#include "kit/Frame.h"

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
    offscreen->setFillColor(dragging ? controls::kDarkText : highlighted ? kHighlightBar : controls::kDimText);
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
    int buttons = context->getMouseButtons();
    setValue(1.0f - static_cast<float>(where.y - size.top) / static_cast<float>(barRange));
    if (buttons & kShift) setValue(quantize(value));
    bounceValue();
    const float startValue = value;
    int movement = 0;
    if (frame) {
        frame->beginEdit(tag);
        frame->setFocusView(this);
    }
    dragging = true;
    // Every new value is reported once, the click's own too: a press released before the first
    // poll below still sets the level.
    float reported = valueBefore;
    auto report = [&] {
        if (value == reported) return;
        reported = value;
        if (listener) listener->valueChanged(context, this);
    };
    report();
    for (;;) {
        buttons = context->getMouseButtons();
        if (!(buttons & kLButton)) break;
        const int previousY = where.y;
        context->getMouseLocation(where);
        movement += where.y - previousY;
        setValue(startValue - static_cast<float>(movement) / static_cast<float>(barRange));
        if (buttons & kShift) setValue(quantize(value));
        bounceValue();
        report();
        doIdleStuff();
    }
    dragging = false;
    setDirty(true);
    if (frame) frame->endEdit(tag);
}
