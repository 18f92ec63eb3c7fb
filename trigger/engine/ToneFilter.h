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

// tone(s) = 4 * filter(0.25 * s) over n samples, each with its own coefficient, exactly as
// ToneFilter::process gives them one by one: the left channel alone, or both channels in the lanes of
// one vector (half the instructions of two filters side by side). The filters keep the last
// coefficient.
inline void toneRun(ToneFilter& leftFilter, ToneFilter& rightFilter, float* left, float* right,
                    const float* coefficients, int n, bool stereo) {
    if (n <= 0) return;
    if (!stereo) {
        ToneFilter l = leftFilter;
        for (int i = 0; i < n; ++i) {
            l.coefficient = coefficients[i];
            left[i] = 4.0f * l.process(0.25f * left[i]);
        }
        leftFilter = l;
        return;
    }
    Lanes s1 = lanes(leftFilter.stage1, rightFilter.stage1, 0.0f, 0.0f);
    Lanes s2 = lanes(leftFilter.stage2, rightFilter.stage2, 0.0f, 0.0f);
    Lanes s3 = lanes(leftFilter.stage3, rightFilter.stage3, 0.0f, 0.0f);
    Lanes s4 = lanes(leftFilter.stage4, rightFilter.stage4, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        const float c = coefficients[i];
        const Lanes y = 4.0f * ToneFilter::step(0.25f * lanes(left[i], right[i], 0.0f, 0.0f), lanes(c, c, c, c), s1,
                                                s2, s3, s4);
        left[i] = y[0];
        right[i] = y[1];
    }
    leftFilter.coefficient = rightFilter.coefficient = coefficients[n - 1];
    leftFilter.stage1 = s1[0], leftFilter.stage2 = s2[0], leftFilter.stage3 = s3[0], leftFilter.stage4 = s4[0];
    rightFilter.stage1 = s1[1], rightFilter.stage2 = s2[1], rightFilter.stage3 = s3[1], rightFilter.stage4 = s4[1];
}
