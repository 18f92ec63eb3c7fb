// The column of numbered cells that selects the sample slot ("Sample Select"): cell k is the
// value k / 8, and only the slots in use and the next free one have a cell.
#pragma once

#include <cstdint>

#include "kit/CDrawContext.h"
#include "kit/CControl.h"
#include "kit/WithOffscreen.h"

class CSlotSelector : public WithOffscreen<CControl> {
public:
    static constexpr int kMaxCells = 9;

    CSlotSelector(const CRect& size, CControlListener* listener, int tag);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    // Written by the editor: 1..9.
    std::int16_t cellCount = 1;

private:
    CPoint offscreenSize() const override { return CPoint(width, height); }

    std::int16_t width;
    std::int16_t height;
};
