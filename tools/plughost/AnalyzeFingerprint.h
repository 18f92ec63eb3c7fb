// The drum's fingerprint as analyze learns it from a whole track: the detector's signal as Drumlet2
// takes it from the input, its strokes described and learned with the engine's own fingerprint and
// learner, each stroke judged as "Match" judges a hit, and the model handed to the plug-in in the
// fingerprint part of its own chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/plughost/AudioFiles.h"
#include "trigger/engine/StrokeModel.h"

namespace plughost {

// The detector's signal before its filters, as Drumlet2's processing takes it from the input: the
// sum of the first two channels over 8 (the first alone over 4, where there is one), held to the
// detector's range, times 4 and the pre-gain.
std::vector<float> detectorInput(const Audio& input, float preGain);

// The model of the strokes whose onsets (frames of the signal, in order) are given: false, and the
// model unchanged, where too few of them can be described.
bool learnFingerprint(const std::vector<float>& signal, double sampleRate, const std::vector<long long>& onsets,
                      StrokeModel& model);

// Each onset's score as "Match" gives it with a look-ahead of `lookaheadMs`: the stroke described
// from what the signal holds when its hit falls due, as the processing describes it. 1 (every hit
// passes) where nothing can be described yet, as in the processing; -1 for an onset that is not a
// frame of the signal.
std::vector<float> fingerprintScores(const std::vector<float>& signal, double sampleRate,
                                     const std::vector<long long>& onsets, double lookaheadMs, const StrokeModel& model);

// Drumlet2's chunk with the model in its fingerprint part, the rest as it was: empty where the chunk
// is not one Drumlet2 loads.
std::vector<std::uint8_t> chunkWithFingerprint(const std::vector<std::uint8_t>& chunk, const StrokeModel& model);

}  // namespace plughost
