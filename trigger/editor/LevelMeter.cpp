/*
 * Keeps a peak that stays up for a while and then falls, and paints it with the current level as a
 * framed bar and line. Time is counted in drawings, so step comes before drawBackground and also
 * brings the level into the range the painting relies on. The smooth line is separate and mixes
 * its colour into whatever is already on the surface.
 */
#include "trigger/editor/LevelMeter.h"

#include <cmath>

#include "controls/ControlColors.h"

void LevelMeter::step() {
    if (level < 0.0f) level = 0.0f;
    if (level > 1.0f) level = 1.0f;
    float p;
    // With a hold of 7 and a decay of 0.04, a peak of 0.8 stays for seven drawings and drops to
    // 0.76 on the eighth, unless the level is above that and starts a new hold.
    if (holdCount > 0) {
        --holdCount;
        p = peak;
    } else {
        p = peak - decay;
    }
    if (p < 0.0f) p = 0.0f;
    if (level > p) {
        peak = level;
        holdCount = hold;
    } else {
        peak = p;
    }
}

void LevelMeter::drawBackground(CDrawContext* context, int W, int H) const {
    context->setFillColor(controls::kBackground);
    context->setFrameColor(controls::kBackground);
    context->fillRect(CRect(0, 0, W, H));
    context->drawRect(CRect(0, 0, W, H));
    context->setFrameColor(controls::kFrameGrey);
    context->drawRect(CRect(0, 2, W - 1, H - 4));
    // At level 0 the bar's top would be row H - 4, below its bottom at H - 5, so it is left out.
    if (level != 0.0f) {
        context->setFillColor(controls::kMeterBar);
        context->setFrameColor(controls::kMeterBar);
        const CRect bar(1, static_cast<int>((1.0f - level) * static_cast<float>(H - 7)) + 3, W - 2, H - 5);
        context->fillRect(bar);
        context->drawRect(bar);
    }
    context->setFrameColor(controls::kHighlight);
    const int y = static_cast<int>((1.0f - peak) * static_cast<float>(H - 7)) + 3;
    context->moveTo(CPoint(1, y));
    context->lineTo(CPoint(W - 2, y));
}

void drawSmoothLine(CDrawContext* context, float x1, float y1, float x2, float y2) {
    const int columns = static_cast<int>(x2 - x1 + 1.0f);
    const int rows = static_cast<int>(y2 - y1 + 1.0f);
    if (rows == 1 || columns == 1) {
        context->moveTo(CPoint(static_cast<int>(x1), static_cast<int>(y1)));
        context->lineTo(CPoint(static_cast<int>(x2), static_cast<int>(y2)));
        return;
    }
    // A line drawn the other way has no pixels to visit.
    if (rows < 1 || columns < 1) return;
    const CColor line = context->getFrameColor();
    const float length = std::sqrt((y1 - y2) * (y1 - y2) + (x2 - x1) * (x2 - x1));
    const float nx = (y1 - y2) / length, ny = (x2 - x1) / length;
    auto blend = [&](int px, int py) {
        const float d = std::fabs((static_cast<float>(px) - x1) * nx + (static_cast<float>(py) - y1) * ny);
        if (!(d < 2.0f)) return;
        // The share of the old colour grows with the distance from the line: none at 0, half at
        // 0.5 pixels, all of it from 2 on.
        const float f = std::sqrt(d * 0.5f);
        const CPoint at(px, py);
        const CColor present = context->getPoint(at);
        const auto mix = [f](int under, int over) {
            return static_cast<int>(static_cast<float>(under) * f + static_cast<float>(over) * (1.0f - f));
        };
        context->drawPoint(at, CColor(mix(present.red, line.red), mix(present.green, line.green),
                                      mix(present.blue, line.blue), present.alpha));
    };
    // Steps along the longer side, so the line has no gaps, and visits three pixels across it.
    // Each pixel is visited once, as a second blend would darken or lighten it again.
    if (rows > columns) {
        for (int i = 0; i < rows; ++i) {
            const int c = (i * columns) / rows;
            const int py = static_cast<int>(y1 + static_cast<float>(i));
            for (int j = c - 1; j <= c + 1; ++j) blend(static_cast<int>(x1 + static_cast<float>(j)), py);
        }
    } else {
        for (int i = 0; i < columns; ++i) {
            const int c = (i * rows) / columns;
            const int px = static_cast<int>(x1 + static_cast<float>(i));
            for (int j = c - 1; j <= c + 1; ++j) blend(px, static_cast<int>(y1 + static_cast<float>(j)));
        }
    }
}
