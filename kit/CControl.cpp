/*
 * Keeps a control's value, its redraw state and its background reference, and runs the modal drag
 * that feeds user changes to the listener. Drawing records the value as oldValue, so any later
 * difference makes the control dirty again.
 */
#include "kit/CControl.h"

#include "kit/CBitmap.h"
#include "kit/CFrame.h"

CControl::CControl(const CRect& rect, CControlListener* listener, int tag, CBitmap* bitmap)
    : CView(rect), listener(listener), tag(tag), background(bitmap) {
    if (background) background->remember();
}

CControl::~CControl() {
    if (background) background->forget();
}

void CControl::setBackground(CBitmap* bitmap) {
    // The new reference is taken first; setting the same bitmap again could otherwise delete it.
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    setDirty(true);
}

void CControl::bounceValue() {
    // Read once, so both comparisons judge the same number.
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
    // An exact match: any further button or modifier makes it an ordinary press.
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
        // The first step sees the press position; the pointer is read only afterwards.
        value = step.next(buttons, where);
        if (value != before && listener) listener->valueChanged(context, this);
        context->getMouseLocation(where);
        doIdleStuff();
    }
    // Cleared before marking dirty, so the closing redraw finds isDragging false.
    dragging = false;
    setDirty(true);
    if (frame) frame->endEdit(tag);
}
