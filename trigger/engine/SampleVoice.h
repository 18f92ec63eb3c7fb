// One voice playing the loaded samples for a hit: the main voice starts with every hit, the release
// voice takes over what the main voice was playing and fades it out.
//
// render and renderRelease step one frame: they are the reference. renderRun gives the same bits for
// many frames at once in two steps: planRun works out each frame's level, velocity and position, then
// playRun adds the layers that the mode plays, each over the whole run (SampleVoice.cpp).
#pragma once

#include <cstdint>

struct SampleSlot;

// Multi modes; the numbers are those of "Multi Mode" in real units, plus the audition at unity.
enum VoiceMode : std::int32_t {
    kModeDynamic = 0,
    kModeSequence = 1,
    kModeRandom = 2,
    kModeStack = 3,
    kModeDynastack = 4,
    kModeManual = 5,
    kModeAudition = 9,
};

class SampleVoice {
public:
    // slots: the plug-in's nine slots; splits: the program's velocity zone boundaries.
    SampleVoice(const SampleSlot* slots, const float* splits);

    void start(float newLevel, float newRate, float newVelocity, std::int32_t count, std::int32_t newMode, bool loop);
    void retarget(float newLevel, float newRate, float newVelocity) {
        targetLevel = newLevel;
        targetRate = newRate;
        targetVelocity = newVelocity;
    }
    void takeOver(const SampleVoice& source);
    void stop() { position = 0.0; }
    void reset();
    bool isPlaying() const { return position != 0.0; }

    // Add one output frame to left and right.
    void render(float& left, float& right);
    void renderRelease(float& left, float& right);
    // n frames at once, the same as n calls of render (or renderRelease) with left[i] and right[i],
    // which the caller presets to 0. Returns the frames during which the voice was playing: n, or 0
    // when idle, or for a release voice whose fade ended inside, up to the frame it ended on.
    std::int32_t renderRun(float* left, float* right, std::int32_t n, bool release);

    // Zone and weight of the velocity-zone choice, for a velocity and at least two layers.
    struct Zone {
        std::int32_t index;
        std::int32_t neighbour;
        float weight;
    };
    Zone findZone(float v) const;

    std::int32_t layerCount = 0;
    float level = 0.0f;
    float rate = 0.0f;
    float velocity = 0.0f;
    std::int32_t slotIndex = 0;
    double position = 0.0;  // 1.0 at the start of a sound, 0 when idle
    std::int32_t mode = 0;
    std::int32_t generation = 0;
    bool looping = false;
    const SampleSlot* slots;
    const float* splits;
    float targetLevel = 0.0f;
    float targetRate = 0.0f;
    float targetVelocity = 0.0f;
    float smoothCoeff;
    float crossfadeFactor = 10.0f;
    std::int32_t sequenceCounter = 0;
    std::int32_t manualIndex = 0;
    // "random" mode draws from its own generator with the range of the C library's rand, seeded the
    // same in every instance and at every reset so that offline renders repeat exactly.
    std::uint32_t randomState = 1;

    std::int32_t nextRandom();

    struct ZoneRun;

private:
    struct Run;
    void advance(float& left, float& right);
    std::int32_t effectiveMode() const;
    void planRun(std::int32_t n, bool release, Run& run);
    void playRun(Run& run, float* left, float* right) const;
    void findZones(const float* velocities, std::int32_t n, bool velocityStands, ZoneRun& zones) const;
};

// Adds one frame of a slot at a voice position to left and right; nothing for an empty slot or past
// its end.
void addSampleFrame(const SampleSlot& slot, double position, float gain, bool loop, float& left, float& right);
