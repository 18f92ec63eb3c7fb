/*
 * Draws a slider into an offscreen bitmap and turns mouse drags into values from 0 to 1. Drawing
 * and dragging share the same travel, with 1 at the top and 0 at the bottom. Each draw asks the
 * plug-in for the value and unit texts again, then copies the finished picture to the window.
 */
#include "trigger/editor/CTrackSlider.h"


#include "controls/ControlColors.h"
#include "controls/SmoothDisc.h"
#include "core/PluginCore.h"
#include "kit/CBitmap.h"
#include "trigger/editor/LevelMeter.h"

CTrackSlider::CTrackSlider(const CRect& rect, CControlListener* listener, int tag, int range, CBitmap* track,
                           const CPoint& offset, core::PluginCore* effect)
    : WithOffscreen(rect, listener, tag, track), effect(effect), offset(offset), travel(range - kMargin) {
    // No travel would divide by zero; one pixel is the least.
    if (travel < 1) travel = 1;
}

void CTrackSlider::draw(CDrawContext* context) {
    if (!offscreen || !offscreen->isValid() || !context) return;
    const int W = size.width(), H = size.height();
    if (background) background->draw(offscreen.get(), CRect(0, 0, W, H), offset);
    offscreen->setFillColor(controls::kDarkText);
    // The centre runs from row 3 at value 1 to travel + 3 at value 0, which leaves room for the
    // dragged disc's radius of 3 at both ends. With range 100, travel is 94 and value 0.25 puts
    // the centre at 73.5.
    fillSmoothDisc(offscreen.get(), static_cast<float>(W) * 0.5f, (1.0f - value) * static_cast<float>(travel) + 3.0f,
                   isDragging() ? 3.0f : 2.5f);
    controls::setSmallFont(offscreen.get());
    offscreen->setFontColor(controls::kDarkText);
    // Plug-ins in the field write far more than the nominal 8 bytes, so the buffers are generous.
    char text[256] = {};
    if (effect) effect->parameterDisplay(tag, text);
    // Ends the text even when the plug-in filled the whole buffer; without a plug-in it stays
    // empty.
    text[sizeof text - 1] = 0;
    offscreen->drawString(text, CRect(0, H - 20, 19, H - 10), false, kCenterText);
    char label[256] = {};
    if (effect) effect->parameterLabel(tag, label);
    label[sizeof label - 1] = 0;
    offscreen->drawString(label, CRect(0, H - 10, 19, H), false, kCenterText);
    offscreen->copyFrom(context, size);
    setDirty(false);
}

void CTrackSlider::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context) return;
    const int pressButtons = context->getMouseButtons();
    if (restoreDefaultOnControlClick(context, pressButtons) || !(pressButtons & kLButton)) return;
    const int origin = size.top + kMargin / 2 - 1;
    FineDrag drag(value, pressButtons);
    dragVertically(context, where, value, [&](int state, CPoint& at) {
        // With travel 94, a pointer 47 rows below origin gives 0.5; one above origin gives more
        // than 1, which the limits below cut back.
        const float pointer = 1.0f - static_cast<float>(at.y - origin) / static_cast<float>(travel);
        float v = drag.follow(value, state, pointer, kFineDivisor);
        if (v < 0.0f) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        return v;
    });
}
