/*
 * Draws a column of numbered cells and turns a left press into the selected cell's value. Cells
 * are a ninth of the height however many are shown, so the column grows downwards as cellCount
 * rises. Both drawing and hit testing use the width and height taken at construction. A press
 * reports its choice once, between beginEdit and endEdit.
 */
#include "trigger/editor/CSlotSelector.h"

#include <cstdio>

#include "controls/ControlColors.h"
#include "kit/CFrame.h"

CSlotSelector::CSlotSelector(const CRect& rect, CControlListener* listener, int tag)
    : WithOffscreen(rect, listener, tag), width(static_cast<std::int16_t>(rect.width())),
      height(static_cast<std::int16_t>(rect.height())) {}

void CSlotSelector::draw(CDrawContext* context) {
    if (!offscreen || !offscreen->isValid() || !context) return;
    const int W = width, H = height;
    const int cells = cellCount < 1 ? 1 : (cellCount > kMaxCells ? kMaxCells : cellCount);
    // Eighths are exact in a float, so the cut to int gives the cell back: cell 3 is stored as
    // 0.375 and comes out as 3.
    const int selected = static_cast<int>(value * 8.0f);
    const auto line = [this](int x1, int y1, int x2, int y2) {
        offscreen->moveTo(CPoint(x1, y1));
        offscreen->lineTo(CPoint(x2, y2));
    };
    offscreen->setFillColor(controls::kBackground);
    offscreen->setFrameColor(controls::kBackground);
    offscreen->fillRect(CRect(0, 0, W, H));
    offscreen->drawRect(CRect(0, 0, W, H));
    offscreen->setFrameColor(kWhiteCColor);
    line(0, 0, 0, H);
    offscreen->setFrameColor(controls::kFrameGrey);
    controls::setBoldFont(offscreen.get());
    if (selected != 0) line(0, 0, W - 1, 0);
    // The lower edge of the last cell in use: with H at 181 and 4 cells it is row 80.
    const int end = (H - 1) * cells / 9;
    if (selected != cells - 1) line(0, end, W - 1, end);
    for (int k = 0; k < cells; ++k) {
        // Both edges come from one formula, so neighbours share a row and rounding leaves no gap.
        // With H at 101 the first cells span 0 to 11 and 11 to 22, and the ninth ends at 100.
        const int y0 = k * (H - 1) / 9, y1 = (k + 1) * (H - 1) / 9;
        // The selected cell loses its outline but for a grey left edge, so it looks pressed.
        if (k == selected)
            line(0, y0, 0, y1);
        else
            offscreen->drawRect(CRect(1, y0, W - 1, y1));
        offscreen->setFontColor(k == selected ? controls::kHighlight : controls::kDimText);
        char text[12];
        std::snprintf(text, sizeof text, "%d", k + 1);
        offscreen->drawString(text, CRect(3, y0 + 2, W - 2, y1 - 1), false, kCenterText);
    }
    line(0, end, 0, H);
    offscreen->copyFrom(context, size);
    setDirty(false);
}

void CSlotSelector::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context) return;
    if (!(context->getMouseButtons() & kLButton)) return;
    if (frame) {
        // The early returns lie above this, so an edit that is begun here is ended below.
        frame->beginEdit(tag);
        frame->setFocusView(this);
    }
    // At least 1, since the next line divides by it. With a height of 101 a cell counts as 11
    // rows, so a press 40 rows down picks cell 3.
    const int cellHeight = height / 9 > 0 ? height / 9 : 1;
    int cell = (where.y - size.top) / cellHeight;
    if (cell > cellCount - 1) cell = cellCount - 1;
    // Tested after the upper limit, so that a cellCount of 0, which gives -1 there, still ends at
    // cell 0.
    if (cell < 0) cell = 0;
    value = static_cast<float>(cell) * 0.125f;
    if (listener) listener->valueChanged(context, this);
    while (context->getMouseButtons() & kLButton) doIdleStuff();
    if (frame) frame->endEdit(tag);
}
