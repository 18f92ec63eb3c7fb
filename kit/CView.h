// Views and controls. Every view's rectangle is in frame pixels. A view draws when the frame finds
// it dirty, on the editor's idle; controls tell their listener when the user changes them.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/Geometry.h"

#include <atomic>

class CBitmap;
class CFrame;
class CControl;

// A value the plug-in may store from its own thread (host automation reaches the editor's
// setParameter on whatever thread made it) while the editor's thread draws. Read and written
// whole; it converts to and from its plain type so controls use it as one.
template <typename T>
class SharedValue {
public:
    SharedValue(T initial = T()) : stored(initial) {}
    SharedValue(const SharedValue& other) : stored(other.load()) {}
    SharedValue& operator=(const SharedValue& other) {
        store(other.load());
        return *this;
    }
    SharedValue& operator=(T v) {
        store(v);
        return *this;
    }
    operator T() const { return load(); }
    SharedValue& operator+=(T v) {
        store(load() + v);
        return *this;
    }
    SharedValue& operator-=(T v) {
        store(load() - v);
        return *this;
    }
    T load() const { return stored.load(std::memory_order_relaxed); }
    void store(T v) { stored.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> stored;
};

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

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int tag = 0, CBitmap* background = nullptr);
    ~CControl() override;

    virtual void setValue(float newValue) { value = newValue; }
    virtual float getValue() const { return value; }
    void setMin(float v) { vmin = v; }
    void setMax(float v) { vmax = v; }
    float getMin() const { return vmin; }
    float getMax() const { return vmax; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Clamps the value into min ... max.
    virtual void bounceValue();

    // Dirty when the value differs from the one last drawn, or when marked so.
    bool isDirty() const override { return dirty || value != oldValue; }
    void setDirty(bool state = true) override;
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;

    // One turn of the editor's idle from inside a mouse loop: draws what changed and lets time pass.
    virtual void doIdleStuff();

    void setTag(int newTag) { tag = newTag; }
    int getTag() const { return tag; }
    void setListener(CControlListener* newListener) { listener = newListener; }
    CControlListener* getListener() const { return listener; }
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    // True while the user drags the control (dragVertically).
    bool isDragging() const { return dragging; }

protected:
    // Control with a left click restores the default value, and the listener hears of it when
    // that changed the value. True when the press was that click, which the control then ignores.
    bool restoreDefaultOnControlClick(CDrawContext* context, int pressButtons);

    // The modal drag of the controls that follow the pointer up and down. It brackets the edit for
    // the host and takes the focus. While the left button is held it sets the value to what
    // step (buttons, where) answers, clamped by the step, tells the listener when that changed the
    // value, reads the pointer into where and runs the editor's idle. A value the control set at
    // the press is told first, when it differs from told, the one the listener knew before.
    // isDragging holds for the drag's length; the control is drawn anew at its end.
    template <typename Step>
    void dragVertically(CDrawContext* context, CPoint& where, float told, Step step) {
        struct Adapter final : DragStep {
            explicit Adapter(Step& step) : step(step) {}
            float next(int buttons, CPoint& at) override { return step(buttons, at); }
            Step& step;
        } adapter(step);
        runDrag(context, where, told, adapter);
    }

    CControlListener* listener;
    int tag;
    SharedValue<float> value{0.0f};
    float oldValue = 0.0f;
    float defaultValue = 0.5f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    CBitmap* background;

private:
    class DragStep {
    public:
        virtual float next(int buttons, CPoint& where) = 0;

    protected:
        ~DragStep() = default;
    };
    void runDrag(CDrawContext* context, CPoint& where, float told, DragStep& step);

    bool dragging = false;
};

// A view that shows a value as text; the base of displays that draw something of their own.
class CParamDisplay : public CControl {
public:
    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, int style = 0);

    void setFont(CFont newFont, int newSize = 0, int newStyle = kNormalFace);
    void setFontColor(const CColor& color) { fontColor = color; }
    void setBackColor(const CColor& color) { backColor = color; }
    void setFrameColor(const CColor& color) { frameColor = color; }
    void setHoriAlign(CHoriTxtAlign align) { horiAlign = align; }
    CColor getFontColor() const { return fontColor; }
    CColor getBackColor() const { return backColor; }
    int getStyle() const { return style; }

    void draw(CDrawContext* context) override;

protected:
    // Fills the background and draws text in the display's font, colours and alignment.
    void drawText(CDrawContext* context, const char* text);

    int style;
    CFont font = kNormalFontSmall;
    int fontSize = 0;
    int fontStyle = kNormalFace;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
};
