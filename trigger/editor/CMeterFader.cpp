/*
 * Paints a level meter into an offscreen bitmap, lays the value's line and disc over it, then
 * copies the finished picture to the window. The meter is stepped once per draw, before it is
 * painted, so redraws set its pace. A left press hands over to dragVertically, whose callback
 * turns the pointer's height into the new value.
 */
#include "trigger/editor/CMeterFader.h"


#include "controls/ControlColors.h"
#include "controls/SmoothDisc.h"

CMeterFader::CMeterFader(const CRect& rect, CControlListener* listener, int tag) : WithOffscreen(rect, listener, tag) {}

void CMeterFader::draw(CDrawContext* context) {
    if (!offscreen || !offscreen->isValid() || !context) return;
    const int W = size.width(), H = size.height();
    meter.step();
    meter.drawBackground(offscreen.get(), W, H);
    bounceValue();
    offscreen->setFrameColor(controls::kDarkText);
    offscreen->setFillColor(controls::kDarkText);
    // With H at 108, value 1 gives row 3, 0.5 row 53 and 0 row 103, so a disc of radius 3 stays
    // inside both ends.
    const int y = static_cast<int>((1.0f - value) * static_cast<float>(H - 8)) + 3;
    offscreen->moveTo(CPoint(0, y));
    offscreen->lineTo(CPoint(W - 1, y));
    fillSmoothDisc(offscreen.get(), static_cast<float>(W - 1) * 0.5f + 0.5f, static_cast<float>(y) + 0.5f,
                   isDragging() ? 3.0f : 2.5f);
    offscreen->copyFrom(context, size);
    setDirty(false);
}

void CMeterFader::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context) return;
    const int pressButtons = context->getMouseButtons();
    if (!(pressButtons & kLButton)) return;
    const float travel = static_cast<float>(size.height() - 6);
    const int origin = size.top + 2;
    FineDrag drag(value, pressButtons);
    dragVertically(context, where, value, [&](int state, CPoint& at) {
        const float pointer = 1.0f - static_cast<float>(at.y - origin) / travel;
        float v = drag.follow(value, state, pointer);
        // A pointer dragged past either end gives a value outside 0 to 1, which would put the
        // handle off the fader.
        if (v < 0.0f) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        return v;
    });
}
