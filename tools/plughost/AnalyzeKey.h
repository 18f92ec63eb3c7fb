// The key input as analyze reads it: the other microphones as Drumlet2's processing takes them
// beside the drum's input, and each stroke judged with the engine's own key gate as "Key Margin"
// judges a hit, so that what analyze reads of a track and its key is what a render with them plays.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/plughost/AudioFiles.h"

namespace plughost {

// The key as the processing takes it beside the detector's signal (detectorInput): the sum of its
// first two channels over 8 (the first alone over 4, where there is one), times 4 and the pre-gain,
// `frames` long: silence after the key's end, as a render plays it, and what lies past the track's
// end left out.
std::vector<float> keySignal(const Audio& key, float preGain, std::size_t frames);

// How far, in dB, each onset's stroke (frames of the signals, any order) stands over what the key
// predicts of it, judged over the look-ahead of `lookaheadMs` once the processing has passed it,
// the bleed's level learned as the track plays from its start: the gate's own figure, up to
// KeyGate::kCeilingDb. NaN for an onset that is not a frame of the signals, or where the gate
// cannot run at this rate.
std::vector<float> keyExcessDb(const std::vector<float>& drum, const std::vector<float>& key, double sampleRate,
                               const std::vector<long long>& onsets, double lookaheadMs);

// The margin that parts the strokes by the key: the middle, to kMarginStepDb, of the widest gap between
// their excesses (sorted) within kLowestMarginDb to kHighestMarginDb, of at least kKeyGapDb; where
// none is that wide (the excesses of bleed in a room and of the drum's strokes over it run into each
// other), kKeyMarginDb, the margin that on the key gate's benchmark keeps 98 % of the strokes.
double chooseKeyMargin(std::vector<float> excessDb);
constexpr double kLowestMarginDb = 3.0, kHighestMarginDb = 12.0, kKeyGapDb = 2.0, kMarginStepDb = 0.5;
constexpr double kKeyMarginDb = 7.5;

// How many of the excesses lie within kUnsureKeyDb of the margin: where more than kUnsureKeyShare of
// the strokes under the level do, the key does not part them (their bleed is not what the key
// shows, or the drum stands in the key as loud as in its own microphone).
int unsureExcesses(const std::vector<float>& excessDb, double marginDb);
constexpr double kUnsureKeyDb = 1.5, kUnsureKeyShare = 0.07;

}  // namespace plughost
