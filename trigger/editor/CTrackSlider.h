// A vertical slider drawn on a track bitmap, with its parameter's value and unit underneath, read
// straight from the plug-in. Shift makes a drag ten times finer; Control with a left click
// restores the default value.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/CControl.h"
#include "kit/WithOffscreen.h"

namespace core {
class PluginCore;
}

class CTrackSlider : public WithOffscreen<CControl> {
public:
    static constexpr int kMargin = 6;
    static constexpr float kFineDivisor = 10.0f;

    // range: the handle's travel in pixels plus the margin.
    CTrackSlider(const CRect& size, CControlListener* listener, int tag, int range, CBitmap* track,
                 const CPoint& offset, core::PluginCore* effect);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    int getTravel() const { return travel; }

private:
    core::PluginCore* effect;
    CPoint offset;
    int travel;
};
