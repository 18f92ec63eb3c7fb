// The detector's picture of a track as analyze reads it: its level over time, the strokes in it,
// and the level and hold that part the strokes of the drum from the bleed of the others.
#pragma once

#include <cstdint>
#include <vector>

namespace plughost {

// A hit the plug-in reported through its MIDI out: the note-on frame (latency compensated), the
// note-off frame (-1 when the render ended first) and the note-on velocity, 1..127.
struct ReportedHit {
    long long frame = 0;
    long long endFrame = -1;
    int velocity = 0;
};

// A stroke: the highest detector level within kStrokeMs either side of it, and at least kRise over
// the lowest level of the kRiseMs before it, so that a bump in the decay of a hit is none.
struct Stroke {
    long long frame = 0;
    float level = 0;
};
constexpr double kStrokeMs = 10.0;
constexpr long long kRiseMs = 30;
constexpr float kRise = 3.1622777f;  // 10 dB

// Where the level goes: between the strokes below (bleed) and those above (hits), and how far apart
// they lie. Levels in detector amplitude (1 = full scale).
struct LevelChoice {
    bool found = false;
    float level = 0;       // the geometric middle of the gap
    float below = 0;       // the loudest stroke under it (0: none)
    float above = 0;       // the softest stroke over it
    double gapDb = 0;      // their distance
    int hits = 0;          // strokes over it
};

// The strokes of a detector signal, in time order; those more than kSpanDb under the loudest are
// left out, as the noise floor under everything that matters, and so are those under kFloorDb (a
// filter's ringing on silence, below the least step of 16-bit audio).
std::vector<Stroke> findStrokes(const std::vector<float>& level, double sampleRate);
constexpr double kSpanDb = 45.0;
constexpr double kFloorDb = -90.0;

// The widest gap in dB between the stroke levels sorted, with at least one stroke above it.
LevelChoice chooseLevel(const std::vector<Stroke>& strokes);
// The gap around a level given: the loudest stroke under it and the softest over it.
LevelChoice measureLevel(const std::vector<Stroke>& strokes, float level);

// The hits of a render laid on the strokes at or over a level: each stroke takes the hit not yet
// taken nearest its peak among those whose note-on lies from kRiseMs before the peak to kStrokeMs
// after it, closest pairs first. Hits no stroke took are extra: a second start within one stroke,
// or one on none.
struct HitMatch {
    int matched = 0;
    int extra = 0;
};
HitMatch matchHits(const std::vector<ReportedHit>& hits, const std::vector<Stroke>& strokes, float level,
                   double sampleRate);

// The hold that bridges the dips of a hit's own waveform under the level and ends before the next
// stroke. The runs of samples at or over the level are parted by gaps: a gap after which a stroke
// over the level peaks within kStrokeMs lies between hits, any other inside one. The hold (in
// samples, 2 to 300 ms) misjudges the fewest gaps, in the geometric middle of the widest stretch of
// gap lengths that does.
double chooseHold(const std::vector<float>& level, float threshold, const std::vector<Stroke>& strokes,
                  double sampleRate);

}  // namespace plughost
