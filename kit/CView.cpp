#include "kit/CView.h"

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
