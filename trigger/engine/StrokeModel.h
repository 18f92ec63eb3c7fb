// What the strokes of a track taught: a template of the drum's stroke and up to kBleedTemplates
// templates of what else sounds in its microphone, each a description as StrokeFingerprint gives
// (the new sound's energy by frame and band, summing to 1). A stroke is taken apart into the
// templates, each at the level that rebuilds it best (non-negative least squares, so that a ghost
// note under a hi-hat is the drum's template plus the hi-hat's); its score is the share of its
// energy that the drum's part explains.
//
// Stored as a blob of kBlobBytes in a fixed layout with a version; every read of it is checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trigger/engine/StrokeFingerprint.h"

class StrokeModel {
public:
    static constexpr int kFeatures = StrokeFingerprint::kFeatures;
    static constexpr int kBleedTemplates = 3;
    static constexpr int kTemplates = 1 + kBleedTemplates;
    static constexpr std::uint32_t kVersion = 1;

    // 0..1: the share of the stroke's energy that the drum explains, over the entries that `frames`
    // frames after the onset give; above 0.5 where the stroke is more the drum than anything else.
    // 1 when nothing was learned, or frames is 0, so that an empty model lets every hit through.
    // Allocates nothing and takes a bounded time: the audio thread may call it.
    float score(const float* features, int frames) const;

    bool learned() const { return isLearned; }
    int bleedCount() const { return bleed; }
    const float* drumTemplate() const { return templates[0]; }
    const float* bleedTemplate(int k) const { return templates[1 + k]; }

    // The learner's side: the templates, each made to sum to 1; a template that sums to nothing, or
    // holds what is not a number, is left out (the drum's leaves the model unlearned).
    void set(const float* drum, const float* const* bleedTemplates, int count);
    void clear();

    // The blob: the tag "DRFP", the uint32 version, the uint32 count of bleed templates (0 to
    // kBleedTemplates), a uint32 0, then kTemplates templates of kFeatures uint16 each (the drum's
    // first, those beyond the count all 0), each entry a share of the template's largest, in
    // 65535ths. Little-endian.
    static constexpr std::size_t kBlobBytes = 16 + 2 * kTemplates * kFeatures;
    void write(std::uint8_t* blob) const;
    // False, and nothing changed, when the bytes are not such a blob of this version.
    bool read(const std::uint8_t* blob, std::size_t size);

private:
    float templates[kTemplates][kFeatures] = {};
    int bleed = 0;
    bool isLearned = false;
};
