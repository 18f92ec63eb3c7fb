// A small core for testing format adapters: a stereo gain with a delay, two parameters, the MIDI
// it is given echoed and a note of its own sent per block, a latency that follows the delay, a 12-byte chunk, and an editor
// that draws its gain as a grey level and, on its first idle, turns the gain to 0.75 as a user would.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/PluginCore.h"

namespace gaintest {

enum Param : int32 { kGain, kDelay, kParamCount };

// Frames of delay per step of "Delay" (0 to 4 steps).
constexpr int32 kDelayStep = 16;
// The note sent at the first frame of every block, and its velocity.
constexpr unsigned char kBlockNote = 100;
constexpr unsigned char kBlockVelocity = 64;

class GainCore : public core::PluginCore {
public:
    GainCore();

    const core::PluginFacts& facts() const override;
    const core::ParamTable& parameterTable() const override;
    core::ParamContext parameterContext() const override;
    void setParameter(int32 index, float value) override;
    float getParameter(int32 index) override;
    float getParameterReal(int32 index) override;
    float getParameterDefault(int32 index) override;
    void setSampleRate(float rate) override { sampleRate = rate; }
    void setBlockSize(int32) override {}
    void activate() override;
    void deactivate() override {}
    void receiveEvents(const core::EventList& list, bool more) override;
    void process(const core::ProcessBlock& block) override;
    int32 latency() const override;
    int32 saveState(void** data, bool preset) override;
    int32 loadState(const void* data, int32 size, bool preset) override;

private:
    std::atomic<float> values[kParamCount];
    float sampleRate = 44100.0f;
    // A ring of the last frames of each channel, for the delay.
    static constexpr int32 kRing = 128;
    std::vector<float> ring[2];
    int32 ringAt = 0;
    // The MIDI delivered for the coming block, echoed at its frames.
    static constexpr int32 kMostEvents = 4096;
    std::vector<core::Event> received;
    int32 receivedCount = 0;
    unsigned char chunk[12] = {};
};

std::unique_ptr<core::PluginCore> makeGainCore();

}  // namespace gaintest
