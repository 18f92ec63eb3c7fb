// The velocity meter: the velocity of the latest hits against the zones of the loaded samples. A
// marker per split between two zones, widened into a ramp by the crossfade, each zone numbered;
// the markers can be dragged, never closer than 0.02 to their neighbours.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/CControl.h"
#include "kit/WithOffscreen.h"
#include "trigger/editor/LevelMeter.h"

class CZoneMeter : public WithOffscreen<CControl> {
public:
    static constexpr int kMaxSplits = 8;
    static constexpr float kMinGap = 0.02f;

    CZoneMeter(const CRect& size, CControlListener* listener, int tag);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    void setLevel(float level) { meter.level = level; }
    void setDecay(float decay) { meter.decay = decay; }
    void setHold(int hold) { meter.hold = hold; }
    const LevelMeter& getMeter() const { return meter; }

    // Written by the editor: splits ordered from the top zone down, all in 0..1.
    int splitCount = 0;
    float splits[kMaxSplits] = {};
    int dragIndex = -1;
    float crossfade = 0.0f;
    bool hideMarkers = false;

private:
    // One pixel more each way: the outline through the corners reaches the right and bottom edges.
    CPoint offscreenSize() const override { return CPoint(size.width() + 1, size.height() + 1); }

    // n: the split count, within 0..kMaxSplits.
    void drawMarker(int index, int n, int innerHeight);
    void drawZoneNumber(int number, float middle, int innerHeight);

    LevelMeter meter;
};
