// Drumlet2's meters (the detector's level and the last hit's, the highest since the last block), its
// detector over time, and the audition the editor's waveform view asks for.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/CoreEffect.h"
#include "lv2/LiveValues.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

// What a meter holds once the editor has read it.
constexpr float kNothingNew = -0.1f;

void raise(std::atomic<float>& meter, float value) {
    if (value == kNothingNew || !std::isfinite(value)) return;
    const float held = meter.load(std::memory_order_relaxed);
    meter.store(held == kNothingNew ? value : std::max(held, value), std::memory_order_relaxed);
}

TriggerEffect* trigger(AudioEffect* effect) { return &static_cast<TriggerEffect&>(static_cast<CoreEffect*>(effect)->plugin()); }

}  // namespace

int takeLiveValues(AudioEffect* effect, float* values) {
    values[0] = trigger(effect)->detectorLevel.exchange(kNothingNew);
    values[1] = trigger(effect)->hitLevel.exchange(kNothingNew);
    return 2;
}

void showLiveValues(AudioEffect* effect, const float* values, int count) {
    if (count >= 2) {
        raise(trigger(effect)->detectorLevel, values[0]);
        raise(trigger(effect)->hitLevel, values[1]);
    }
}

// The audio instance has no editor of its own, so the adapter is its history's one reader.
int takeLiveWords(AudioEffect* effect, std::uint32_t* words, int max) { return trigger(effect)->detectorHistory.read(words, max); }

// The editor's instance processes no audio, so these are its history's only columns.
void showLiveWords(AudioEffect* effect, const std::uint32_t* words, int count) { trigger(effect)->detectorHistory.append(words, count); }

int takeEditorValues(AudioEffect* effect, float* values) {
    values[0] = trigger(effect)->auditionLevel.load(std::memory_order_relaxed);
    return 1;
}

void applyEditorValues(AudioEffect* effect, const float* values, int count) {
    if (count < 1 || !std::isfinite(values[0])) return;
    trigger(effect)->auditionLevel.store(std::clamp(values[0], 0.0f, 1.0f), std::memory_order_relaxed);
}
