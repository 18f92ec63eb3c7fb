// Prickel: a step sequencer that writes single-sample spikes locked to the host's song position.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "core/PluginCore.h"
#include "spike/SpikeParamTable.h"
#include "spike/SpikeParams.h"
#include "spike/SpikeRandom.h"

class SpikeEffect : public core::PluginCore {
public:
    static constexpr int32 kChunkSize = 4 * (kSpikeParamCount + 2 * kStepCount * kPatternCount);

    SpikeEffect();
    ~SpikeEffect() override;

    static const core::PluginFacts& pluginFacts();
    const core::PluginFacts& facts() const override { return pluginFacts(); }

    // Parameters.
    const core::ParamTable& parameterTable() const override { return spikeParamTable(); }
    core::ParamContext parameterContext() const override;
    void setParameter(int32 index, float value) override;
    float getParameter(int32 index) override;
    void parameterLabel(int32 index, char* label) override;

    // Program chunk: the same layout for a bank and a program.
    int32 saveState(void** data, bool isPreset) override;
    int32 loadState(const void* data, int32 byteSize, bool isPreset) override;

    // Set-up and activation.
    void setSampleRate(float rate) override { sampleRate = rate; }
    void setBlockSize(int32) override {}
    void deactivate() override {}
    void activate() override;

    // Audio: the sequencer, on the host's song position.
    void process(const core::ProcessBlock& block) override;

    // Own operations, after those of the base.
    virtual int32 getParameterSteps(int32 index);
    float getParameterReal(int32 index) override;
    float getParameterDefault(int32 index) override;

    // What the effect tells its editor: a parameter's new value, or that every control must be read
    // again. Whoever puts the two together gives it (makePrickel); the effect knows no editor class.
    class EditorLink {
    public:
        virtual ~EditorLink() = default;
        virtual void parameterChanged(int32 index, float value) = 0;
        virtual void refreshControls() = 0;
    };
    // Once, before a host sees the effect.
    void setEditorLink(std::unique_ptr<EditorLink> link);

    // The pattern step being played, -1 while the transport is taken as stopped; any thread.
    int32 getCurrentStep() const { return currentStep.load(std::memory_order_relaxed); }
    // For an instance that processes no audio and shows another's step (an editor apart from the
    // audio, fed by messages).
    void showCurrentStep(int32 step) { currentStep.store(step, std::memory_order_relaxed); }

private:
    float levelAt(int step, int pattern) const { return levelMemory[step][pattern].load(std::memory_order_relaxed); }
    float flamAt(int step, int pattern) const { return flamMemory[step][pattern].load(std::memory_order_relaxed); }
    int currentPattern() { return static_cast<int>(getParameterReal(kPattern)); }
    void refreshEditor();
    float sampleRate = 44100.0f;
    std::unique_ptr<EditorLink> editorLink;

    // Sequencer steps of processReplacing.
    struct BlockTiming;
    void beginStep(int32 stepCount, const BlockTiming& timing);
    void writePendingSpikes(float* out, int32 from, int32 to);

    // Shared between the audio thread and the others: each a single field stored whole.
    std::atomic<float> paramValues[kSpikeParamCount];
    std::atomic<float> levelMemory[kStepCount][kPatternCount];  // [step][pattern]
    std::atomic<float> flamMemory[kStepCount][kPatternCount];
    std::atomic<int32> currentStep{-1};
    std::atomic<double> blockPosition{-1000.0};

    unsigned char chunkBuffer[kChunkSize] = {};

    // Audio thread only.
    double lastRenderedPosition = -1.0;
    int32 stepCounter = 0;
    int32 spikeCountdown = 0;
    int32 flamDelay = 0;
    float spikeLevel = 0.0f;
    double swingFactor = 0.0;
    SpikeRandom humanizeRandom;
    // Where the last rendered block ended and the step count it ended on, kept so that the next block
    // can tell whether it carries on from there (see processReplacing). NaN: nothing to carry on from.
    double continuedPosition = std::numeric_limits<double>::quiet_NaN();
    double continuedBeatsPerSample = 0.0;
    double continuedStepsPerBeat = 0.0;
    int32 continuedStepCount = 0;
    // The run of blocks that the transport moved through exactly: the position of its first sample and
    // the samples rendered in it so far (a whole number).
    double runPosition = 0.0;
    double runFrames = 0.0;
};
