// The "Trigger Level" fader: a line with a disc handle over the meter of the detector input, so
// the threshold can be set against the signal.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/CControl.h"
#include "kit/WithOffscreen.h"
#include "trigger/editor/LevelMeter.h"

class CMeterFader : public WithOffscreen<CControl> {
public:
    CMeterFader(const CRect& size, CControlListener* listener, int tag);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    void setLevel(float level) { meter.level = level; }
    void setDecay(float decay) { meter.decay = decay; }
    void setHold(int hold) { meter.hold = hold; }
    const LevelMeter& getMeter() const { return meter; }

private:
    // One pixel more each way: the outline through the corners reaches the right and bottom edges.
    CPoint offscreenSize() const override { return CPoint(size.width() + 1, size.height() + 1); }

    LevelMeter meter;
};
