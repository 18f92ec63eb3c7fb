// The level of one pattern step as a vertical bar: click to set it where the pointer is, drag to
// move it, Shift to snap to eighths. The bar of the step being played is highlighted.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/CControl.h"
#include "kit/WithOffscreen.h"

class CLevelBar : public WithOffscreen<CControl> {
public:
    CLevelBar(const CRect& size, CControlListener* listener, int tag);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    int getBarRange() const { return barRange; }

    // Set by the editor for the step being played.
    bool highlighted = false;

private:
    static float quantize(float value);

    int barRange;
};
