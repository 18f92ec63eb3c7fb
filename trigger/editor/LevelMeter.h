// What the two meter controls share: a level with a held, decaying peak, drawn as a bar and a
// line behind whatever the control drags.
#pragma once

#include "kit/CDrawContext.h"

struct LevelMeter {
    float level = 0.0f;      // the latest level passed in; clamped into 0..1 when drawn
    float peak = 0.0f;       // held, then decaying
    int hold = 100;          // drawings the peak stays up after rising
    int holdCount = 0;       // drawings left before it falls
    float decay = 0.1f;      // fall per drawing once the hold is over

    // Once at the start of every drawing.
    void step();
    // The meter on a surface of width x height.
    void drawBackground(CDrawContext* context, int width, int height) const;
};

// An anti-aliased line in the context's frame colour, for lines drawn left to right or top to bottom.
void drawSmoothLine(CDrawContext* context, float x1, float y1, float x2, float y2);

// The fine drag of the meters and sliders: without Shift the value follows the pointer; with Shift
// it moves a tenth of the way from the value it had when Shift came down.
struct FineDrag {
    float reference;
    int buttons;  // the button state the reference belongs to

    FineDrag(float value, int pressButtons) : reference(value), buttons(pressButtons) {}
    // The new value for the pointer's position as a value, before clamping.
    float follow(float value, int state, float pointerValue, float fineDivisor = 10.0f) {
        const bool shift = (state & kShift) != 0;
        if (state != buttons && shift) {
            reference = value;
            buttons = state;
        }
        if (!shift) return pointerValue;
        return reference + (pointerValue - reference) / fineDivisor;
    }
};
