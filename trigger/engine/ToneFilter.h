// Four one-pole low-pass stages in series (24 dB per octave) that darken the played samples.
#pragma once

#include "trigger/engine/Lanes.h"

class ToneFilter {
public:
    // f is a fraction of the sample rate; 0.5 passes the signal unchanged.
    void setCutoff(float f) { coefficient = 2.0f * f; }

    float process(float x) { return step(x, coefficient, stage1, stage2, stage3, stage4); }

    // The four stages for input x and coefficient c; T is float, or Lanes for filters side by side.
    template <class T>
    static T step(T x, T c, T& s1, T& s2, T& s3, T& s4) {
        s1 = s1 + 1e-24f + (x - s1) * c;  // keeps silence out of denormals
        s2 = s2 + c * (s1 - s2);
        s3 = s3 + c * (s2 - s3);
        s4 = s4 + c * (s3 - s4);
        return s4;
    }

    float coefficient = 0.5f;
    float stage1 = 0.0f, stage2 = 0.0f, stage3 = 0.0f, stage4 = 0.0f;
};

// tone(s) = 4 * filter(0.25 * s), the tone of one played sample, at coefficient c.
inline float toneSample(ToneFilter& filter, float x, float c) {
    filter.coefficient = c;
    return 4.0f * filter.process(0.25f * x);
}

// The filters of both channels in the lanes of one vector: the operations of process in their order,
// with half the instructions of two filters side by side.
class TonePair {
public:
    TonePair(const ToneFilter& left, const ToneFilter& right)
        : s1(lanes(left.stage1, right.stage1, 0.0f, 0.0f)),
          s2(lanes(left.stage2, right.stage2, 0.0f, 0.0f)),
          s3(lanes(left.stage3, right.stage3, 0.0f, 0.0f)),
          s4(lanes(left.stage4, right.stage4, 0.0f, 0.0f)) {}

    // toneSample of one sample of each channel.
    void process(float& left, float& right, float c) {
        const Lanes x = 0.25f * lanes(left, right, 0.0f, 0.0f);
        const Lanes y = 4.0f * ToneFilter::step(x, lanes(c, c, c, c), s1, s2, s3, s4);
        left = y[0];
        right = y[1];
    }
    // Back into the two filters, which take the coefficient c.
    void storeTo(ToneFilter& left, ToneFilter& right, float c) const {
        left.coefficient = right.coefficient = c;
        left.stage1 = s1[0], left.stage2 = s2[0], left.stage3 = s3[0], left.stage4 = s4[0];
        right.stage1 = s1[1], right.stage2 = s2[1], right.stage3 = s3[1], right.stage4 = s4[1];
    }

private:
    Lanes s1, s2, s3, s4;
};
