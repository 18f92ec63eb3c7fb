// The waveform view: the peak overview of the selected sample, scaled by its level, or a hint when
// the slot is empty. A dropped file waits in pendingPath for the editor's next idle; holding the
// view down asks for an audition of the sample.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/CParamDisplay.h"
#include "kit/WithOffscreen.h"

// Where the view finds what it draws. The overviews are read once per drawing and not kept beyond
// it, since the plug-in may replace them between two drawings.
class WaveSource {
public:
    virtual ~WaveSource() = default;
    // Channel 0 (left, null when no sample is selected) or 1 (right, null for a mono sample):
    // four floats per pixel column, upper and lower outer extent, upper and lower inner extent.
    virtual const float* getDisplayedOverview(int channel) const = 0;
    virtual float getDisplayedGain() const = 0;
};

class CWaveDisplay : public WithOffscreen<CParamDisplay> {
public:
    static constexpr int kPendingPathSize = 512;

    CWaveDisplay(const CRect& size, const WaveSource* source);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    // Takes the first of dropped files; a path that does not fit pendingPath is refused, not cut,
    // since a cut path would name another file.
    bool onDrop(void** items, int count, int type, CPoint& where) override;

    float getAuditionLevel() const { return auditionLevel; }

    char pendingPath[kPendingPathSize] = {};

private:
    const WaveSource* source;
    float auditionLevel = 0.0f;
};
