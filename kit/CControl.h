// A control: a view with a value that tells its listener when the user changes it.
#pragma once

#include "kit/CView.h"

class CControl;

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
