// One loaded sample: float channel data with guard zeros, its playback values and peak overviews.
#pragma once

#include <memory>

#include "core/Types.h"

constexpr int kOverviewWidth = 235;                      // pixels of the waveform view
constexpr int kOverviewFloats = 4 * kOverviewWidth + 6;  // 236 columns of four, plus two spare

// A float array a slot owns. It reads as the plain pointer that the voices follow; ownership comes
// in through reset and moves between slots through swap.
class SampleArray {
public:
    operator float*() const { return values.get(); }
    void reset(float* owned = nullptr) { values.reset(owned); }
    friend void swap(SampleArray& a, SampleArray& b) { a.values.swap(b.values); }

private:
    std::unique_ptr<float[]> values;
};

struct SampleSlot {
    SampleSlot() = default;
    SampleSlot(const SampleSlot&) = delete;
    SampleSlot& operator=(const SampleSlot&) = delete;

    // Releases the four arrays; the playback values stay.
    void clear();
    // Take over the other slot's arrays and frame count (and, for the record, its playback values
    // too), leaving the other with this slot's arrays (none, as these are called) and no frames.
    // Nothing is released here, so these may run while the audio thread is kept out.
    void takeSampleFrom(SampleSlot& other);
    void takeRecordFrom(SampleSlot& other);
    // Fills the slot from a WAV or AIFF file; the file's sample rate, or 0.0 on failure.
    double loadFile(const char* path);
    // Sets panPosition and the pan matrix from a "Sample Panorama" value.
    void setPan(float x);

    float gain = 1.0f;
    float rateRatio = 1.0f;
    // Left and right: frameCount + 4 floats, element 0 and the last three zero. Right is null for mono.
    SampleArray channelData[2];
    SampleArray peakOverview[2];
    int32 frameCount = 0;
    float panPosition = 0.5f;
    float leftToLeft = 1.0f;
    float rightToLeft = 0.0f;
    float leftToRight = 0.0f;
    float rightToRight = 1.0f;
};

// The peak overview of one channel array: kOverviewFloats floats, or null when it cannot be allocated.
// For fewer than two frames every value is 0. The caller owns the array.
float* buildPeakOverview(const float* values, int32 frameCount, int width);
