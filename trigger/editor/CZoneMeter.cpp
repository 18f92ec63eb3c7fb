/*
 * Shows a level with its held peak behind a column of split markers and zone numbers, and lets the
 * mouse move one split at a time. Each drawing advances the meter by one step, paints it
 * offscreen, blends the markers over it and copies the result out. A drag writes straight into
 * splits, which the next drawing reads, while dragIndex tells both the drawing and the editor
 * which split is moving.
 */
#include "trigger/editor/CZoneMeter.h"

#include <cmath>
#include <cstdio>

#include "controls/ControlColors.h"
#include "controls/SmoothDisc.h"

CZoneMeter::CZoneMeter(const CRect& rect, CControlListener* listener, int tag) : WithOffscreen(rect, listener, tag) {}

void CZoneMeter::drawMarker(int i, int n, int h) {
    const int W = size.width();
    const float s = splits[i];
    const float c = crossfade;
    // With a crossfade up to 1 the ramp reaches at most halfway to the next split, or to the end
    // of the scale at the outer markers, so two ramps can meet but not cross. For splits 0.8 and
    // 0.4 and a crossfade of 0.5, the second marker runs from 0.5 down to 0.2.
    const float a = i > 0 ? (splits[i - 1] + s) / 2.0f : 1.0f;
    const float b = i < n - 1 ? (splits[i + 1] + s) / 2.0f : 0.0f;
    const float rampTop = s + c * (a - s);
    const float rampBottom = s - c * (s - b);
    const auto rowOf = [h](float v) { return static_cast<int>((1.0f - v) * static_cast<float>(h - 1)); };
    const float ys = static_cast<float>(rowOf(s) + 3);
    const float xm = static_cast<float>((W - 1) / 2);
    offscreen->setFrameColor(controls::kDarkText);
    offscreen->setFillColor(controls::kDarkText);
    drawSmoothLine(offscreen.get(), 0.0f, static_cast<float>(rowOf(rampTop) + 3), xm, ys);
    drawSmoothLine(offscreen.get(), xm, ys, static_cast<float>(W - 1), static_cast<float>(rowOf(rampBottom) + 3));
    fillSmoothDisc(offscreen.get(), static_cast<float>(W - 1) * 0.5f + 0.5f, ys + 0.5f, i == dragIndex ? 3.0f : 2.5f);
}

void CZoneMeter::drawZoneNumber(int number, float middle, int h) {
    const int W = size.width();
    controls::setSmallFont(offscreen.get());
    offscreen->setFontColor(controls::kDimText);
    const int y = static_cast<int>((1.0f - middle) * static_cast<float>(h + 1));
    char text[12];
    std::snprintf(text, sizeof text, "%d", number);
    offscreen->drawString(text, CRect(2, y + 1, W - 2, y + 8), false, kCenterText);
}

void CZoneMeter::draw(CDrawContext* context) {
    if (!offscreen || !offscreen->isValid() || !context) return;
    const int W = size.width(), H = size.height();
    meter.step();
    meter.drawBackground(offscreen.get(), W, H);
    const int n = splitCount < 0 ? 0 : (splitCount > kMaxSplits ? kMaxSplits : splitCount);
    if (n > 0 && !hideMarkers) {
        const int h = H - 7;
        float prev = 1.0f;
        // One turn more than there are markers: the last takes 0 as its lower end and so numbers
        // the bottom zone. A zone no taller than 0.1 goes without a number.
        for (int i = 0; i <= n; ++i) {
            const float w = i == n ? 0.0f : splits[i];
            if (i < n) drawMarker(i, n, h);
            if (prev - w > 0.1f) drawZoneNumber(i + 1, (prev + w) / 2.0f, h);
            prev = w;
        }
    }
    offscreen->copyFrom(context, size);
    setDirty(false);
}

void CZoneMeter::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context) return;
    const int pressButtons = context->getMouseButtons();
    if (!(pressButtons & kLButton)) return;
    const float travel = static_cast<float>(size.height() - 6);
    const int origin = size.top + 2;
    const int n = splitCount < 0 ? 0 : (splitCount > kMaxSplits ? kMaxSplits : splitCount);

    const float t = 1.0f - static_cast<float>(where.y - size.top - 3) / travel;
    int index = 0;
    // The nearest marker is taken; at equal distance the upper one wins.
    for (int i = 1; i < n; ++i)
        if (std::fabs(splits[i] - t) < std::fabs(splits[index] - t)) index = i;
    // Set before the drag begins, because the editor's valueChanged reads it to choose the split
    // it passes on.
    dragIndex = index;
    const float upper = index == 0 ? 1.0f : splits[index - 1] - kMinGap;
    // Without a marker below (or without markers at all) the floor is the bottom of the scale.
    const float lower = index >= n - 1 ? 0.0f : splits[index + 1] + kMinGap;
    // The drag starts from the marker itself, so that Shift moves it from where it is.
    value = splits[index];
    FineDrag drag(value, pressButtons);

    dragVertically(context, where, value, [&](int state, CPoint& at) {
        const float pointer = 1.0f - static_cast<float>(at.y - origin) / travel;
        float v = drag.follow(value, state, pointer);
        if (v <= lower) v = lower;
        if (v >= upper) v = upper;
        splits[dragIndex] = v;
        return v;
    });
    dragIndex = -1;
}
