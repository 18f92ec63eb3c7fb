#include "kit/CView.h"

#include <cstdio>

#include "kit/CBitmap.h"
#include "kit/CFrame.h"

CView::CView(const CRect& rect) : size(rect) {}

void CView::draw(CDrawContext*) {}
void CView::mouse(CDrawContext*, CPoint&) {}
bool CView::onDrop(void**, int, int, CPoint&) { return false; }
bool CView::attached(CView*) { return true; }
bool CView::removed(CView*) { return true; }

void CView::update(CDrawContext* context) {
    if (!isDirty()) return;
    draw(context);
    setDirty(false);
}

void CView::setViewSize(const CRect& rect) {
    // What the view covered before must show what lies under it now.
    if (frame) frame->invalidate(CRect(size).inset(-1, -1));
    size = rect;
    setDirty(true);
}

CControl::CControl(const CRect& rect, CControlListener* listener, int tag, CBitmap* bitmap)
    : CView(rect), listener(listener), tag(tag), background(bitmap) {
    if (background) background->remember();
}

CControl::~CControl() {
    if (background) background->forget();
}

void CControl::setBackground(CBitmap* bitmap) {
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    setDirty(true);
}

void CControl::bounceValue() {
    const float v = value;
    if (v > vmax)
        value = vmax;
    else if (!(v >= vmin))  // below the range, or not a number (a host may send one)
        value = vmin;
}

void CControl::setDirty(bool state) {
    if (state) {
        dirty = true;
    } else {
        dirty = false;
        oldValue = value;
    }
}

void CControl::update(CDrawContext* context) {
    if (!isDirty()) return;
    draw(context);
    setDirty(false);
}

void CControl::draw(CDrawContext* context) {
    if (background) background->draw(context, size);
    setDirty(false);
}

void CControl::doIdleStuff() {
    if (frame) frame->doIdleStuff();
}

bool CControl::restoreDefaultOnControlClick(CDrawContext* context, int pressButtons) {
    if (pressButtons != (kLButton | kControl)) return false;
    if (value != defaultValue) {
        value = defaultValue;
        if (listener) listener->valueChanged(context, this);
    }
    return true;
}

void CControl::runDrag(CDrawContext* context, CPoint& where, float told, DragStep& step) {
    if (frame) {
        frame->beginEdit(tag);
        frame->setFocusView(this);
    }
    dragging = true;
    if (value != told && listener) listener->valueChanged(context, this);
    for (;;) {
        const int buttons = context->getMouseButtons();
        if (!(buttons & kLButton)) break;
        const float before = value;
        value = step.next(buttons, where);
        if (value != before && listener) listener->valueChanged(context, this);
        context->getMouseLocation(where);
        doIdleStuff();
    }
    dragging = false;
    setDirty(true);
    if (frame) frame->endEdit(tag);
}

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
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    drawText(context, text);
    setDirty(false);
}
