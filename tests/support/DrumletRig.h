// Drumlet2 loaded from its file, with samples written by the test and blocks rendered as a host
// renders them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/DrumletSamples.h"
#include "tests/support/LoadPlugin.h"
#include "tests/support/ScratchFolder.h"
#include "trigger/engine/ParamIndex.h"

namespace rig {

// Normalized values of the modes.
constexpr float kPlaysOn = 0.5f;   // play mode 1: the sound plays on after the hit
constexpr float kFadesOut = 0.0f;  // play mode 0: the sound fades when the hit ends
constexpr float kDynamic = 0.0f, kSequence = 0.2f, kRandom = 0.4f, kDynastack = 0.8f;

// A folder of this test process, removed at its end: ctest runs the cases of one binary side by side.
inline std::string folder() {
    static const ScratchFolder scratch;
    return scratch.path.string();
}

// A mono sample of frames values, written once per name.
inline std::string sample(const std::string& name, const std::vector<float>& left, const std::vector<float>& right = {}) {
    const std::string path = folder() + "/" + name + ".wav";
    std::vector<std::vector<float>> channels{left};
    if (!right.empty()) channels.push_back(right);
    EXPECT_TRUE(drumlet::writeSampleFile(path, channels));
    return path;
}

// A single 1.0 (times height) followed by silence: every hit shows as one value at its first sample.
inline std::string impulse(float height = 1.0f) {
    std::vector<float> v(4000, 0.0f);
    v[0] = height;
    return sample("impulse" + std::to_string(height), v);
}

inline std::string constant(float value, int frames = 20000) {
    return sample("constant" + std::to_string(value), std::vector<float>(frames, value));
}

// (j + 1) / 4096 at frame j: where the voice reads shows in the value.
inline std::string ramp() {
    std::vector<float> v(4096);
    for (int j = 0; j < 4096; ++j) v[j] = static_cast<float>(j + 1) / 4096.0f;
    return sample("ramp", v);
}

struct Output {
    std::vector<float> left, right;
};

class Drumlet {
public:
    // Level Mod 100 % (the level is the velocity), no tone or pitch change, no dry sound, wet at unity.
    explicit Drumlet(const std::vector<std::string>& samples, std::vector<std::pair<int, float>> params = {},
                     const std::vector<float>& splits = {}) {
        plugin = loadPlugin(DRUMLET2_PATH);
        if (!plugin) return;
        std::vector<std::pair<int, float>> all = {{kLevelMod, 1.0f}, {kFilterMod, 0.0f}, {kPitchMod, 0.5f},
                                                  {kDryLevel, 0.0f}, {kWetLevel, 0.5f}, {kPlayMode, kPlaysOn}};
        all.insert(all.end(), params.begin(), params.end());
        for (auto [index, value] : all) plugin->setParam(index, value);
        if (!samples.empty()) {
            EXPECT_TRUE(drumlet::loadSamples(*plugin, samples, splits));
        }
        plugin->resume();
    }
    plughost::PluginInstance& host() { return *plugin; }
    explicit operator bool() const { return plugin != nullptr; }

    // Renders the input in blocks; right empty means the same as left. events[b] go before block b.
    Output render(const std::vector<float>& left, std::vector<float> right = {}, int block = 512,
                  const std::vector<std::vector<VstMidiEvent>>& events = {}) {
        if (right.empty()) right = left;
        Output out{std::vector<float>(left.size()), std::vector<float>(left.size())};
        for (size_t start = 0, b = 0; start < left.size(); start += block, ++b) {
            const int n = static_cast<int>(std::min<size_t>(block, left.size() - start));
            if (b < events.size()) plugin->sendEvents(events[b]);
            float* in[2] = {const_cast<float*>(left.data()) + start, right.data() + start};
            float* o[2] = {out.left.data() + start, out.right.data() + start};
            plugin->processReplacing(in, o, n);
        }
        return out;
    }

private:
    std::unique_ptr<plughost::PluginInstance> plugin;
};

// Frames where the output is not zero, with their values.
inline std::vector<std::pair<int, float>> hitsOf(const std::vector<float>& out) {
    std::vector<std::pair<int, float>> hits;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f) hits.emplace_back(static_cast<int>(i), out[i]);
    return hits;
}

inline std::vector<int> framesOf(const std::vector<std::pair<int, float>>& hits) {
    std::vector<int> frames;
    for (auto [frame, value] : hits) frames.push_back(frame);
    return frames;
}

// Single-sample pulses of a height at the given frames.
inline std::vector<float> pulses(int length, const std::vector<int>& at, float height = 0.5f) {
    std::vector<float> v(length, 0.0f);
    for (int i : at) v[i] = height;
    return v;
}

inline VstMidiEvent midi(int frame, int status, int d1, int d2) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = frame;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

// Velocity of a detector amplitude a at trigger level t, as the plug-in works it out in floats.
inline float velocityOf(float a, float t) { return (a - t) / (1.000001f - t); }

}  // namespace rig
