// The waveform view: the peak overview of the selected sample, scaled by its level, or a hint when
// the slot is empty; or, in its detector view, the detector over the last few seconds. A dropped file waits in pendingPath for the editor's next idle; holding the
// view down asks for an audition of the sample.
#pragma once

#include "kit/CDrawContext.h"
#include "kit/CParamDisplay.h"
#include "kit/WithOffscreen.h"
#include "trigger/engine/DetectorHistory.h"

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

    // The detector view: a column per DetectorHistory column, the newest at the right, on a dB scale
    // from 0 dB at the top row to kFloorDb at the bottom row, with the trigger level as a line, each
    // hit as a line from the bottom up to its peak, each stroke that "Match" or "Key Margin" refused
    // as such a line in grey, and the time a hit was on as a band at the bottom.
    // Under the trace, faint lines every 12 dB and ticks along the top every half second back from
    // the newest column; their names ("-12 dB", "-1 s") over it.
    static constexpr float kFloorDb = -60.0f;
    static constexpr int kTraceColumns = 512;  // more than the view is wide
    static constexpr int kHeldRows = 3;
    static constexpr int kScaleTextRows = 10;  // the small font's cell
    // Faint enough to read the trace through.
    static constexpr CColor kScaleLine{184, 184, 184};
    // The row of an amplitude, or of a level in dB, in a view of this height; at or below the floor
    // the bottom row.
    static int rowOf(float amplitude, int height);
    static int rowOfDb(float db, int height);
    void showDetector(bool on);
    bool detectorShown() const { return detector; }
    // Appends columns in DetectorHistory's words, oldest first; the oldest beyond kTraceColumns go.
    void addDetectorColumns(const std::uint32_t* words, int count);
    void clearDetector();
    float triggerLevel = 0.01f;  // the amplitude of the line

    char pendingPath[kPendingPathSize] = {};

private:
    void drawDetector(CDrawContext* context, int width, int height);
    static void drawScaleLines(CDrawContext* context, int width, int height);
    static void drawScaleTexts(CDrawContext* context, int width, int height);

    const WaveSource* source;
    float auditionLevel = 0.0f;
    bool detector = false;
    std::uint32_t trace[kTraceColumns] = {};  // oldest first
};
