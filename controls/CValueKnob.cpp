#include "controls/CValueKnob.h"

#include <cmath>

#include "controls/ControlColors.h"
#include "controls/SmoothDisc.h"
#include "core/PluginCore.h"
#include "kit/CBitmap.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The plug-in's text for the tag, cut to at most keep characters. Plug-ins in the field write up
// to about 24 characters into what is nominally an 8-byte buffer, so the buffer is generous.
void parameterText(core::PluginCore* effect, int tag, bool label, char* out, int keep) {
    char text[256] = {};
    if (effect) {
        if (label)
            effect->parameterLabel(tag, text);
        else
            effect->parameterDisplay(tag, text);
    }
    text[sizeof text - 1] = '\0';
    int n = 0;
    while (n < keep && text[n]) {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
}

}  // namespace

CValueKnob::CValueKnob(const CRect& rect, CControlListener* listener, int tag, int range, CBitmap* face, const CPoint&,
                       core::PluginCore* effect)
    : WithOffscreen(rect, listener, tag, face), effect(effect), width(rect.width()), height(rect.height()),
      dragRange(range - 5) {
    // The face's two top rows are not shown: the knob covers width x (height - 2) of the window.
    size.bottom -= 2;
    // A range of 5 or less would divide by zero or invert the drag; one pixel is the least travel.
    if (dragRange < 1) dragRange = 1;
}

void CValueKnob::draw(CDrawContext* context) {
    if (!offscreen || !offscreen->isValid() || !context) return;
    if (background) background->draw(offscreen.get(), CRect(0, 0, width, height), CPoint(0, 2));
    if (!inactive) {
        controls::setSmallFont(offscreen.get());
        offscreen->setFontColor(controls::kDarkText);
        char text[8];
        parameterText(effect, tag, false, text, 5);
        offscreen->drawString(text, CRect(0, height - 11, 37, height - 1), false, kCenterText);
        parameterText(effect, tag, true, text, 4);
        offscreen->drawString(text, CRect(10, 12, 28, 21), false, kCenterText);
        offscreen->setFillColor(controls::kDarkText);
        const double a = (1.0 - value) * 1.5 * kPi + kPi / 4.0;
        const float x = static_cast<float>(13.0 * std::sin(a) + width * 0.5);
        const float y = static_cast<float>(13.0 * std::cos(a) + (height - 7) / 2);
        fillSmoothDisc(offscreen.get(), x, y, isDragging() ? 3.0f : 2.5f);
    }
    offscreen->copyFrom(context, size);
    setDirty(false);
}

void CValueKnob::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context) return;
    const int buttons = context->getMouseButtons();
    if (restoreDefaultOnControlClick(context, buttons) || !(buttons & kLButton)) return;
    float u = 1.0f - value;
    if (std::isnan(u)) u = 1.0f;  // a value that is not a number drags from 0
    int reference = where.y;
    dragVertically(context, where, value, [&](int state, CPoint& at) {
        const float dy = static_cast<float>(at.y - reference) / static_cast<float>(dragRange);
        if (state & kAlt)
            u += dy / (kFineDivisor * kFineDivisor);
        else if (state & kShift)
            u += dy / kFineDivisor;
        else
            u += dy;
        reference = at.y;
        if (u < 0.0f) u = 0.0f;
        if (u > 1.0f) u = 1.0f;
        return 1.0f - u;
    });
}
