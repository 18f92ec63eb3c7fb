// Four one-pole low-pass stages in series (24 dB per octave) that darken the played samples.
#pragma once

class ToneFilter {
public:
    // f is a fraction of the sample rate; 0.5 passes the signal unchanged.
    void setCutoff(float f) { coefficient = 2.0f * f; }

    float process(float x) {
        const float c = coefficient;
        stage1 = stage1 + 1e-24f + (x - stage1) * c;  // keeps silence out of denormals
        stage2 = stage2 + c * (stage1 - stage2);
        stage3 = stage3 + c * (stage2 - stage3);
        stage4 = stage4 + c * (stage3 - stage4);
        return stage4;
    }

    float coefficient = 0.5f;
    float stage1 = 0.0f, stage2 = 0.0f, stage3 = 0.0f, stage4 = 0.0f;
};
