// Parameter indices of Drumlet2, in host order.
#pragma once

enum TriggerParam : int {
    kLowCutFreq = 0,
    kHighCutFreq,
    kPeakFreq,
    kPeakGain,
    kPeakQ,
    kFilterListen,
    kPreTriggerGain,
    kHoldTime,
    kTriggerSmooth,
    kTriggerLevel,
    kPlayMode,
    kSampleSelect,
    kSamplePitch,
    kSampleLevel,
    kSamplePanorama,
    kLevelMod,
    kFilterMod,
    kPitchMod,
    kMultiMode,
    kCrossfade,
    kDryLevel,
    kWetLevel,
    // Saved in the chunk's parameter part, after the record's 22.
    kLookahead,
    kRetrigger,
    kHitNote,
    kMatch,
    kKeyMargin,
};

constexpr int kTriggerParamCount = kKeyMargin + 1;
