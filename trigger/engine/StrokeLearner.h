// Learns a StrokeModel from the strokes of a track, off the audio thread. The loudest strokes are
// taken for the drum's own (the strength of their new sound within 6 dB of the loudest twentieth)
// and their mean is the drum's template. The strokes the drum's template explains poorly are what
// else sounds in the microphone: a factorisation into non-negative parts, with the drum's template
// held fixed, finds the bleed's templates in them, so that a soft stroke of the drum, which its
// template explains, does not become a template of the bleed.
#pragma once

#include <cstdint>
#include <vector>

#include "trigger/engine/StrokeModel.h"

class StrokeLearner {
public:
    static constexpr int kFeatures = StrokeFingerprint::kFeatures;

    struct Stroke {
        float features[kFeatures];
        float strength;  // as StrokeFingerprint::describe gives it: picks the loudest
    };
    // Whole descriptions only (kFrames frames after the onset); one whose strength is not above 0,
    // that holds nothing or what is not a number is left out.
    void add(const float* features, float strength);
    void clear() { strokes.clear(); }
    std::size_t count() const { return strokes.size(); }

    // False, and the model unchanged, with fewer than kFewest strokes to learn from.
    bool learn(StrokeModel& model);
    static constexpr std::size_t kFewest = 8;

    // Describes the strokes of a whole signal (the detector's, undelayed), with their onsets on its
    // samples in order, and adds those that have whole descriptions.
    void addTrack(const float* raw, std::int64_t n, float sampleRate, const std::vector<std::int64_t>& onsets);

private:
    std::vector<Stroke> strokes;
};
