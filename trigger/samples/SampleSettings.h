// What the program stores of the sample set: each slot's level, pitch and panorama, and the velocity
// zone boundaries between the loaded samples. The program record (and so the chunk) holds them.
#pragma once

constexpr int kSlotCount = 9;
constexpr int kSplitCount = 8;

// "Sample Level", "Sample Pitch" and "Sample Panorama" of one slot, normalized 0..1.
struct SampleSettings {
    float level;
    float pitch;
    float panorama;
};
