#include "kit/CSplashScreen.h"

#include "kit/CBitmap.h"
#include "kit/CFrame.h"

CSplashScreen::CSplashScreen(const CRect& rect, CControlListener* listener, int tag, CBitmap* bitmap,
                             const CRect& display, const CPoint& bitmapOffset)
    : CControl(rect, listener, tag, bitmap), clickArea(rect), toDisplay(display), offset(bitmapOffset) {}

void CSplashScreen::draw(CDrawContext* context) {
    // Hidden, the click area shows what lies under it.
    if (shown && background && context) background->draw(context, toDisplay, offset);
    setDirty(false);
}

void CSplashScreen::show(bool state) {
    if (state == shown) return;
    shown = state;
    value = shown ? 1.0f : 0.0f;
    // setViewSize also has the frame redraw what the picture covered.
    setViewSize(shown ? toDisplay : clickArea);
}

void CSplashScreen::mouse(CDrawContext* context, CPoint&) {
    if (!mouseEnabled || !context || !(context->getMouseButtons() & kLButton)) return;
    show(!shown);
    if (listener) listener->valueChanged(context, this);
}
