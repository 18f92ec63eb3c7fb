#include "trigger/samples/SampleSlot.h"

#include <cmath>
#include <new>
#include <utility>

#include "trigger/samples/SampleReaders.h"

void SampleSlot::clear() {
    for (int c = 0; c < 2; ++c) {
        delete[] channelData[c];
        delete[] peakOverview[c];
    }
    detach();
}

void SampleSlot::detach() {
    channelData[0] = channelData[1] = nullptr;
    peakOverview[0] = peakOverview[1] = nullptr;
    frameCount = 0;
}

void SampleSlot::takeSampleFrom(SampleSlot& other) {
    for (int c = 0; c < 2; ++c) {
        channelData[c] = other.channelData[c];
        peakOverview[c] = other.peakOverview[c];
    }
    frameCount = other.frameCount;
    other.detach();
}

void SampleSlot::takeRecordFrom(SampleSlot& other) {
    takeSampleFrom(other);
    gain = other.gain;
    rateRatio = other.rateRatio;
    panPosition = other.panPosition;
    leftToLeft = other.leftToLeft;
    rightToLeft = other.rightToLeft;
    leftToRight = other.leftToRight;
    rightToRight = other.rightToRight;
}

double SampleSlot::loadFile(const char* path) {
    clear();
    int32 frames = 0;
    float* left = nullptr;
    float* right = nullptr;
    double rate = readWavFile(path, frames, left, right);
    if (rate == 0.0) rate = readAiffFile(path, frames, left, right);
    if (rate == 0.0) return 0.0;
    channelData[0] = left;
    channelData[1] = right;
    frameCount = frames;
    for (int c = 0; c < 2; ++c)
        if (channelData[c]) peakOverview[c] = buildPeakOverview(channelData[c], frameCount, kOverviewWidth);
    return rate;
}

void SampleSlot::setPan(float x) {
    panPosition = x;
    if (x < 0.5f) {
        leftToLeft = std::sqrt(x + 0.5f);
        rightToLeft = std::sqrt(0.5f - x);
        leftToRight = 0.0f;
        rightToRight = std::sqrt(2.0f * x);
    } else if (x > 0.5f) {
        leftToLeft = std::sqrt(2.0f - 2.0f * x);
        rightToLeft = 0.0f;
        leftToRight = std::sqrt(x - 0.5f);
        rightToRight = std::sqrt(1.5f - x);
    } else {
        leftToLeft = 1.0f;
        rightToLeft = 0.0f;
        leftToRight = 0.0f;
        rightToRight = 1.0f;
    }
}

float* buildPeakOverview(const float* values, int32 frameCount, int width) {
    if (width < 1) return nullptr;
    const int floats = 4 * width + 6;
    // Zeroed, so that positions no pair reaches (every one for a sample of fewer than two frames,
    // which has no span to divide) read as silence.
    float* overview = new (std::nothrow) float[floats]();
    if (!overview || !values || frameCount < 2) return overview;

    const int pairs = 2 * width + 2;
    const int maxPairs = floats / 2;  // the rounding surplus lands in the spare floats, never beyond
    const float step = static_cast<float>(pairs) / static_cast<float>(frameCount - 1);
    // Double so that a long sample's many small steps do not drift by whole pairs.
    double acc = 0.0;
    float hi = 0.0f;
    float lo = 0.0f;
    int written = 0;
    for (int32 i = 0; i <= frameCount - 2; ++i) {
        const float value = values[i];
        if (value > hi) hi = value;
        if (value < lo) lo = value;
        acc += step;
        if (acc >= 1.0) {
            const float a = std::sqrt(std::fabs(hi));
            const float b = std::sqrt(std::fabs(lo));
            do {
                if (written < maxPairs) {
                    overview[2 * written] = a;
                    overview[2 * written + 1] = b;
                    ++written;
                }
                acc -= 1.0;
            } while (acc >= 1.0);
            hi = 0.0f;
            lo = 0.0f;
        }
    }
    for (int group = 0; group <= width; ++group) {
        float* g = overview + 4 * group;
        if (g[0] < g[2]) std::swap(g[0], g[2]);
        if (g[1] < g[3]) std::swap(g[1], g[3]);
    }
    return overview;
}
