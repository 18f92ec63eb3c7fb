// A view: a rectangle of the frame that draws itself and takes the mouse. Every view's rectangle
// is in frame pixels; a view draws when the frame finds it dirty, on the editor's idle.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/Geometry.h"
#include "kit/SharedValue.h"

class CBitmap;
class CFrame;

// Types of dropped items.
enum CDropType {
    kDropFiles = 0,  // each item a full path (const char*)
    kDropText = 1,
};

class CView {
public:
    explicit CView(const CRect& size);
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual void draw(CDrawContext* context);
    virtual void mouse(CDrawContext* context, CPoint& where);
    // Items dropped on the view; true when it takes them.
    virtual bool onDrop(void** items, int count, int type, CPoint& where);
    // Called when the view is added to the frame and when it leaves it; parent is the frame.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);

    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }
    // Draws if dirty, then marks clean.
    virtual void update(CDrawContext* context);

    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& rect);
    int getWidth() const { return size.width(); }
    int getHeight() const { return size.height(); }
    CFrame* getFrame() const { return frame; }
    bool isAttached() const { return frame != nullptr; }

protected:
    CRect size;
    CFrame* frame = nullptr;
    SharedValue<bool> dirty{true};
    bool mouseEnabled = true;

    friend class CFrame;
};
