// Drumlet2's meters (the detector's level and the last hit's, the highest since the last block), its
// detector over time, and the audition the editor's waveform view asks for.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "lv2/LiveValues.h"
#include "trigger/plugin/Drumlet2.h"

namespace {

// What a meter holds once the editor has read it.
constexpr float kNothingNew = -0.1f;

void raiseShown(std::atomic<float>& meter, float value) {
    if (value == kNothingNew || !std::isfinite(value)) return;
    const float held = meter.load(std::memory_order_relaxed);
    meter.store(held == kNothingNew ? value : std::max(held, value), std::memory_order_relaxed);
}

TriggerEffect* trigger(core::PluginCore* effect) { return static_cast<TriggerEffect*>(effect); }

}  // namespace

std::unique_ptr<core::PluginCore> makeBundleCore() { return makeDrumlet2(); }

int takeLiveValues(core::PluginCore* effect, float* values) {
    values[0] = trigger(effect)->detectorLevel.exchange(kNothingNew);
    values[1] = trigger(effect)->hitLevel.exchange(kNothingNew);
    return 2;
}

void showLiveValues(core::PluginCore* effect, const float* values, int count) {
    if (count >= 2) {
        raiseShown(trigger(effect)->detectorLevel, values[0]);
        raiseShown(trigger(effect)->hitLevel, values[1]);
    }
}

// The audio instance has no editor of its own, so the adapter is its history's one reader.
int takeLiveWords(core::PluginCore* effect, std::uint32_t* words, int max) { return trigger(effect)->detectorHistory.read(words, max); }

// The editor's instance processes no audio, so these are its history's only columns.
void showLiveWords(core::PluginCore* effect, const std::uint32_t* words, int count) { trigger(effect)->detectorHistory.append(words, count); }

int takeEditorValues(core::PluginCore* effect, float* values) {
    values[0] = trigger(effect)->auditionLevel.load(std::memory_order_relaxed);
    return 1;
}

void applyEditorValues(core::PluginCore* effect, const float* values, int count) {
    if (count < 1 || !std::isfinite(values[0])) return;
    trigger(effect)->auditionLevel.store(std::clamp(values[0], 0.0f, 1.0f), std::memory_order_relaxed);
}
