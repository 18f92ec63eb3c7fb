// A knob that draws its face, its pointer and its parameter's value and unit texts, read straight
// from the plug-in. Dragging up raises the value: the range covers the whole travel, Shift makes it
// ten times finer and Alt a hundred times; Control with a left click restores the default value.
#pragma once

#include "kit/CControl.h"
#include "kit/WithOffscreen.h"

namespace core {
class PluginCore;
}

class CValueKnob : public WithOffscreen<CControl> {
public:
    // range: the drag travel in pixels plus 5; offset: not consulted (the face is drawn from its row 2).
    CValueKnob(const CRect& size, CControlListener* listener, int tag, int range, CBitmap* face, const CPoint& offset,
               core::PluginCore* effect);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    // While set only the face is drawn: no pointer, no texts.
    bool inactive = false;
    int getDragRange() const { return dragRange; }

    static constexpr float kFineDivisor = 10.0f;

protected:
    CPoint offscreenSize() const override { return CPoint(width, height); }

    core::PluginCore* effect;
    int width;
    int height;
    int dragRange;
};
