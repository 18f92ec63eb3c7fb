// Rendering Prickel through its plug-in file, block by block, as a host does.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include "spike/SpikeParams.h"
#include "tests/support/LoadPlugin.h"

namespace spiketest {

// Renders the plug-in's output in host-sized blocks and reduces a channel to its non-zero samples,
// which tests compare with expected positions and levels. A test sets parameters and transport on
// a loaded instance, calls render, then hands one channel to spikesOf. The instance keeps its
// transport, so successive renders carry on from one another.
inline float patternValue(int pattern) { return pattern / 15.0f; }
inline float stepsValue(int steps) { return steps / 31.0f; }  // loop length steps + 1, or step offset steps

struct Rendered {
    std::vector<float> left, right;
};

struct Spike {
    std::size_t sample;
    float level;
    // Levels compare exactly, and a NaN level equals nothing, not even itself.
    bool operator==(const Spike&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Spike& spike) {
    return out << spike.level << "@" << spike.sample;
}

inline std::unique_ptr<plughost::PluginInstance> loadPrickel(int32 block = 512) {
    return loadPlugin(PRICKEL_PATH, 44100.0f, block);
}

// Renders frames in host blocks; the right output starts out holding rightFill.
inline Rendered render(plughost::PluginInstance& plugin, std::size_t frames, float rightFill = 0.0f) {
    Rendered result;
    result.left.assign(frames, 0.0f);
    result.right.assign(frames, 0.0f);
    const std::size_t block = static_cast<std::size_t>(plugin.blockSize);
    // Non-zero inputs, opposite in sign, would show up as spikes if they leaked into the output.
    std::vector<float> inLeft(block, 0.3f), inRight(block, -0.3f), outLeft(block), outRight(block);
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    for (std::size_t start = 0; start < frames; start += block) {
        // The last block may be short: 12000 frames in blocks of 512 end with one of 224.
        const std::size_t n = std::min(block, frames - start);
        // Refilled for each block, so a left sample left unwritten reads as a spike of 0.75, not
        // as silence.
        std::fill(outLeft.begin(), outLeft.end(), 0.75f);
        std::fill(outRight.begin(), outRight.end(), rightFill);
        plugin.processReplacing(inputs, outputs, static_cast<int32>(n));
        std::copy_n(outLeft.begin(), n, result.left.begin() + static_cast<std::ptrdiff_t>(start));
        std::copy_n(outRight.begin(), n, result.right.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return result;
}

// A later render can keep counting through offset: index 513 with offset 5000 becomes 5513.
inline std::vector<Spike> spikesOf(const std::vector<float>& signal, std::size_t offset = 0) {
    std::vector<Spike> spikes;
    for (std::size_t i = 0; i < signal.size(); ++i)
        if (signal[i] != 0.0f || std::isnan(signal[i])) spikes.push_back({i + offset, signal[i]});
    return spikes;
}

inline std::vector<float> levelsOf(const std::vector<Spike>& spikes) {
    std::vector<float> levels;
    for (const Spike& s : spikes) levels.push_back(s.level);
    return levels;
}

}  // namespace spiketest
