// The "Trigger Level" fader: a line with a disc handle over the meter of the detector input, so
// the threshold can be set against the signal.
#pragma once

#include "kit/DrawContext.h"
#include "kit/View.h"
#include "trigger/editor/LevelMeter.h"

class CMeterFader : public CControl {
public:
    CMeterFader(const CRect& size, CControlListener* listener, int tag);
    ~CMeterFader() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    void setLevel(float level) { meter.level = level; }
    void setDecay(float decay) { meter.decay = decay; }
    void setHold(int hold) { meter.hold = hold; }
    const LevelMeter& getMeter() const { return meter; }
    bool isDragging() const { return dragging; }

private:
    LevelMeter meter;
    bool dragging = false;
    COffscreenContext* offscreen = nullptr;
};
