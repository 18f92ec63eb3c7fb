// Whether a pattern step has a flam: a dot that a click turns on (filled) and off (a ring).
#pragma once

#include "kit/CControl.h"

class CFlamDot : public CControl {
public:
    CFlamDot(const CRect& size, CControlListener* listener, int tag);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    float getRadius() const { return radius; }

private:
    float radius;
};
