#include "trigger/editor/CTextKnob.h"

#include <cstdio>

#include "controls/ControlColors.h"
#include "core/PluginCore.h"

namespace {
// Below this the text grows hard to read; a value that does not fit even so is cut at the edges.
constexpr int kSmallestSize = 9;
}  // namespace

CTextKnob::CTextKnob(const CRect& rect, CControlListener* listener, int tag, int range, core::PluginCore* effect)
    : CValueKnob(rect, listener, tag, range, nullptr, CPoint(0, 0), effect) {
    // The knob leaves out its face's two top rows; the text has no face.
    size.bottom = size.top + height;
}

void CTextKnob::draw(CDrawContext* context) {
    if (!offscreen || !offscreen->isValid() || !context) return;
    const CRect all(0, 0, width, height);
    offscreen->setFillColor(controls::kBackground);
    offscreen->setFrameColor(controls::kBackground);
    offscreen->fillRect(all);
    offscreen->drawRect(all);
    if (!inactive) {
        // Plug-ins write more than the nominal 8 bytes of these texts: the buffers are generous.
        char shown[256] = {}, unit[256] = {};
        if (effect) {
            effect->parameterDisplay(tag, shown);
            effect->parameterLabel(tag, unit);
        }
        shown[sizeof shown - 1] = unit[sizeof unit - 1] = 0;
        char text[520];
        // A value with a number has its unit; a named one ("off") stands alone.
        const bool numeric = shown[0] >= '0' && shown[0] <= '9';
        std::snprintf(text, sizeof text, numeric && unit[0] ? "%s %s" : "%s", shown, unit);
        int fontSize = controls::kBoldFontSize;
        for (; fontSize > kSmallestSize; --fontSize) {
            offscreen->setFont(kNormalFont, fontSize, kBoldFace);
            if (offscreen->getStringWidth(text) <= width - 2) break;
        }
        offscreen->setFont(kNormalFont, fontSize, kBoldFace);
        offscreen->setFontColor(isDragging() ? controls::kHighlight : controls::kDarkText);
        offscreen->drawString(text, all, true, kCenterText);
    }
    offscreen->copyFrom(context, size);
    setDirty(false);
}
