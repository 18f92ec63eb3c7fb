// Prickel's current step, which its editor lights.
#include <cmath>

#include "lv2/LiveValues.h"
#include "spike/Prickel.h"

#include <new>

// Carries one number, the current step, from the audio instance to the editor's: it leaves as a
// float after a block, and showLiveValues rounds it back to an integer. The words, requests and
// learning functions answer with nothing.
int takeLiveValues(core::PluginCore* effect, float* values) {
    values[0] = static_cast<float>(static_cast<SpikeEffect*>(effect)->getCurrentStep());
    return 1;
}

void showLiveValues(core::PluginCore* effect, const float* values, int count) {
    // An empty or non-finite message leaves the shown step as it was. The rest is held to -1..1000
    // before rounding, so the cast to int32 cannot overflow: 5000 becomes 1000, -7 becomes -1.
    if (count < 1 || !std::isfinite(values[0])) return;
    // The editor checks the step it is given against the pattern.
    static_cast<SpikeEffect*>(effect)->showCurrentStep(static_cast<int32>(std::lround(std::fmax(-1.0f, std::fmin(values[0], 1000.0f)))));
}

int takeLiveWords(core::PluginCore*, std::uint32_t*, int) { return 0; }
void showLiveWords(core::PluginCore*, const std::uint32_t*, int) {}
int takeEditorValues(core::PluginCore*, float*) { return 0; }
void applyEditorValues(core::PluginCore*, const float*, int) {}
int takeLearningValues(core::PluginCore*, float*) { return 0; }
void showLearningValues(core::PluginCore*, const float*, int) {}
int takeLearnedStroke(core::PluginCore*, float*) { return 0; }
void showLearnedStroke(core::PluginCore*, const float*, int) {}
int learnedBytes(core::PluginCore*, std::uint8_t*) { return 0; }
void takeLearned(core::PluginCore*, const std::uint8_t*, int) {}
bool loadsAlike(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t) { return false; }

std::unique_ptr<core::PluginCore> makeBundleCore() { return makePrickel(); }
