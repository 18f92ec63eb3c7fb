// A view that draws into an off-screen surface of its own and copies it to the window in one go,
// so that the window never shows it half drawn. The surface belongs to the frame's drawing, so it
// is made when the view joins a frame and dropped when it leaves; it is null in between, and
// when memory runs out, and a view draws nothing then.
#pragma once

#include <memory>
#include <new>

#include "kit/CDrawContext.h"
#include "kit/CView.h"

template <typename Base>
class WithOffscreen : public Base {
public:
    using Base::Base;

    bool attached(CView* parent) override {
        offscreen.reset();
        const CPoint extent = offscreenSize();
        offscreen.reset(new (std::nothrow) COffscreenContext(this->frame, extent.x, extent.y));
        return Base::attached(parent);
    }
    bool removed(CView* parent) override {
        offscreen.reset();
        return Base::removed(parent);
    }

protected:
    // The surface's width and height: the view's by default.
    virtual CPoint offscreenSize() const { return CPoint(this->size.width(), this->size.height()); }

    std::unique_ptr<COffscreenContext> offscreen;
};
