/*
 * Keeps a stack of views over one pixel buffer, repaints what has changed and passes the changed
 * area to the platform window. On idle it handles window events, repaints the invalidated region
 * from the background up, redraws dirty views and those above them, then the modal view, and
 * finally presents. Input comes the other way: the window calls back, and the topmost suitable
 * view under the point gets the press or the drop. The stack owns its views, while the focus and
 * modal views are plain pointers that must be cleared before their targets die.
 */
#include "kit/CFrame.h"

#include <new>
#include <utility>

#include "kit/AEffGUIEditor.h"

CFrame::CFrame(const CRect& rect, void* systemWindow, AEffGUIEditor* owner) : CView(rect), editor(owner) {
    // The frame sits at the origin, so the coordinates of its views are also coordinates in the
    // pixel buffer.
    size.moveTo(0, 0);
    frame = this;
    const int width = size.width(), height = size.height();
    // Each early return leaves window null, which makes isOpen() false and idle() do nothing.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
    pixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width) * height]);
    if (!pixels) return;
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) pixels[i] = backgroundColor.packed();
    surface = PixelSurface{pixels.get(), width, height};
    context.reset(new (std::nothrow) CDrawContext(this, surface));
    if (!context) return;
    // The window comes last, when the buffer and the context it reports events for already exist.
    // If the editor says the host wants a headless window, systemWindow is not a system handle but
    // a pointer to a HeadlessParent.
    if (!systemWindow)
        window.reset(new (std::nothrow) platform::HeadlessWindow(nullptr, this));
    else if (editor && editor->hostWantsHeadless(systemWindow))
        window.reset(new (std::nothrow) platform::HeadlessWindow(static_cast<platform::HeadlessParent*>(systemWindow), this));
    else
        window.reset(platform::openChildWindow(systemWindow, width, height, this));
}

CFrame::~CFrame() {
    // The window goes first: it may hold on to the surface until it is gone.
    window.reset();
    modalView = nullptr;
    focusView = nullptr;
    while (!views.empty()) {
        // The view leaves the stack before removed() runs, so isChild() no longer finds it, but
        // its frame pointer is still set during that call. It is deleted at the end of each round.
        const std::unique_ptr<CView> view = std::move(views.back());
        views.pop_back();
        view->removed(this);
        view->frame = nullptr;
    }
    background.reset();
    context.reset();
}

void CFrame::setBackground(CBitmap* bitmap) {
    if (bitmap) bitmap->remember();
    background.reset(bitmap);
    fullRedraw = true;
}

void CFrame::setBackgroundColor(const CColor& color) {
    backgroundColor = color;
    fullRedraw = true;
}

bool CFrame::addView(CView* added) {
    std::unique_ptr<CView> owned(added);
    if (!owned) return false;
    try {
        // Room for 32 views is taken at the first one, so small editors do not reallocate as they
        // grow.
        if (views.capacity() == 0) views.reserve(32);
        views.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
        return false;  // owned still holds the view and deletes it
    }
    CView* const view = added;
    // The frame pointer is set before attached() so that the view can reach the frame from there.
    // The raw pointer is needed because owned was emptied by the move.
    view->frame = this;
    view->attached(this);
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view, bool keep) {
    for (auto place = views.begin(); place != views.end(); ++place) {
        if (place->get() != view) continue;
        // Ownership is taken out of the slot first, since erasing the slot would otherwise delete
        // the view that is still used below. Without keep, owned deletes it on return.
        std::unique_ptr<CView> owned = std::move(*place);
        views.erase(place);
        if (focusView == view) focusView = nullptr;
        if (modalView == view) modalView = nullptr;
        invalidate(extent(view));
        view->removed(this);
        view->frame = nullptr;
        if (keep) static_cast<void>(owned.release());  // the caller owns it now
        return true;
    }
    return false;
}

bool CFrame::isChild(const CView* view) const {
    for (const auto& child : views)
        if (child.get() == view) return true;
    return false;
}

CView* CFrame::getViewAt(const CPoint& where) const {
    // Later views are drawn over earlier ones, so the search runs from the back to find the
    // topmost.
    for (auto place = views.rbegin(); place != views.rend(); ++place)
        if ((*place)->getMouseEnabled() && (*place)->size.pointInside(where)) return place->get();
    return nullptr;
}

void CFrame::beginEdit(int tag) {
    if (editor) editor->beginEdit(tag);
}

void CFrame::endEdit(int tag) {
    if (editor) editor->endEdit(tag);
}

void CFrame::setModalView(CView* view) {
    // The area of the old modal view is repainted on the next idle. Its size is read here, so it
    // must still be alive: clear it first, delete it afterwards. The frame does not take ownership
    // of the new one.
    if (modalView) invalidate(extent(modalView));
    modalView = view;
    if (modalView) {
        modalView->frame = this;
        modalView->setDirty(true);
    }
}

void CFrame::invalidate(const CRect& rect) {
    // Pending areas merge into one bounding rectangle, so two small areas in opposite corners
    // cause everything between them to be repainted.
    pendingRegion = pendingRegion.united(rect.intersection(size));
}

// Views may draw one pixel beyond their rectangle on each side (outlines through the corners).
CRect CFrame::extent(const CView* view) {
    CRect r = view->size;
    r.normalize();
    return r.inset(-1, -1);
}

void CFrame::addDamage(const CRect& rect) {
    if (rect.isEmpty()) return;
    // Once all 32 slots are in use, the last one grows to take in each further rectangle. That may
    // redraw too much, but no damaged area is lost.
    if (damageCount < kMaxDamage)
        damage[damageCount++] = rect;
    else
        damage[kMaxDamage - 1] = damage[kMaxDamage - 1].united(rect);
}

bool CFrame::overlapsDamage(const CRect& rect) const {
    for (int i = 0; i < damageCount; ++i)
        if (damage[i].rectOverlap(rect)) return true;
    return false;
}

void CFrame::drawRegion(const CRect& region) {
    context->setClipRect(region);
    context->setFillColor(backgroundColor);
    // fillRect leaves out the first column and row, so left and top are passed 1 lower: a region
    // from 0 to 100 is filled from 0 to 99.
    context->fillRect(CRect(region.left - 1, region.top - 1, region.right, region.bottom));
    if (background) background->draw(context.get(), CRect(0, 0, background->getWidth(), background->getHeight()));
    for (std::size_t i = 0; i < views.size(); ++i) {
        CView* view = views[i].get();
        if (!extent(view).rectOverlap(region)) continue;
        view->draw(context.get());
        view->setDirty(false);
    }
    context->resetClipRect();
}

void CFrame::draw(CDrawContext*) { drawRegion(size); }

void CFrame::idle() {
    if (!isOpen()) return;
    window->processEvents();
    // Reset only after the events: a press handled there may run a mouse loop that calls idle()
    // again and uses the same damage list.
    damageCount = 0;
    CRect region;
    // The requests are cleared before anything is drawn, so an invalidate() made by a view while
    // drawing is kept for the next idle.
    if (fullRedraw) {
        fullRedraw = false;
        pendingRegion = CRect();
        region = size;
    } else if (!pendingRegion.isEmpty()) {
        region = pendingRegion;
        pendingRegion = CRect();
    }
    if (!region.isEmpty()) drawRegion(region);
    // Bottom to top: a view drawn anew also brings back every later view over it.
    CRect shownArea = region;
    for (std::size_t i = 0; i < views.size(); ++i) {
        CView* view = views[i].get();
        const CRect area = extent(view);
        // Damage spreads upwards. If A is dirty, B overlaps A and C overlaps only B, then drawing
        // A brings back B, and B's own area brings back C.
        if (view->isDirty() || overlapsDamage(area)) {
            view->draw(context.get());
            view->setDirty(false);
            addDamage(area);
            shownArea = shownArea.united(area);
        }
    }
    if (modalView) {
        const CRect area = extent(modalView);
        // The region counts as well, because drawRegion has just painted over whatever part of the
        // modal view lay in it.
        if (modalView->isDirty() || overlapsDamage(area) || area.rectOverlap(region)) {
            modalView->draw(context.get());
            modalView->setDirty(false);
            shownArea = shownArea.united(area);
        }
    }
    const platform::PixelRegion shown{pixels.get(), surface.width, surface.width, surface.height};
    // After an exposure, and on the first idle, the whole surface is shown even if nothing was
    // drawn.
    if (presentAll) {
        presentAll = false;
        window->present(shown, 0, 0, surface.width, surface.height);
    } else {
        shownArea = shownArea.intersection(size);
        if (!shownArea.isEmpty())
            window->present(shown, shownArea.left, shownArea.top, shownArea.width(), shownArea.height());
    }
}

void CFrame::doIdleStuff() {
    if (editor)
        editor->doIdleStuff();
    else {
        idle();
        if (window) window->pause();
    }
}

int CFrame::getMouseButtons() { return window ? window->mouseButtons() : 0; }

void CFrame::getMouseLocation(CPoint& where) {
    if (window) window->mouseLocation(where.x, where.y);
}

void CFrame::windowMouseDown(int x, int y, int) {
    // Presses that arrive while a mouse loop runs belong to that loop, which polls the buttons.
    if (mouseDepth > 0 || !context) return;
    CPoint where(x, y);
    CView* view = getViewAt(where);
    if (!view) return;
    // The view's mouse() may stay in a loop of its own until the button is released; the raised
    // depth keeps windowMouseDown from starting another handler meanwhile.
    ++mouseDepth;
    view->mouse(context.get(), where);
    --mouseDepth;
}

bool CFrame::windowDrop(const char* const* paths, int count, int x, int y) {
    if (!paths || count <= 0) return false;
    CPoint where(x, y);
    for (auto place = views.rbegin(); place != views.rend(); ++place) {
        if (!(*place)->size.pointInside(where)) continue;
        // The topmost view at the point decides alone, and its refusal is not passed on to views
        // below. Unlike getViewAt(), views with the mouse disabled count too. The cast only fits
        // the signature of onDrop, which must not write to the paths.
        return (*place)->onDrop(const_cast<void**>(reinterpret_cast<const void* const*>(paths)), count, kDropFiles, where);
    }
    return false;
}
