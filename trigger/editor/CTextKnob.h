// A knob shown as its value alone, where a knob's face has no room: the plug-in's display text of
// its parameter, and the unit after it, in the bold of the mode menus. It is dragged, fine-tuned and
// reset as a knob is.
#pragma once

#include "controls/CValueKnob.h"

class CTextKnob : public CValueKnob {
public:
    CTextKnob(const CRect& size, CControlListener* listener, int tag, int range, core::PluginCore* effect);

    void draw(CDrawContext* context) override;
};
