// Drumlet2's meters: the detector's level and the last hit's, the highest since the last block.
#include <algorithm>
#include <atomic>
#include <cmath>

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

}  // namespace

int takeLiveValues(AudioEffect* effect, float* values) {
    auto* trigger = static_cast<TriggerEffect*>(effect);
    values[0] = trigger->detectorLevel.exchange(kNothingNew);
    values[1] = trigger->hitLevel.exchange(kNothingNew);
    return 2;
}

void showLiveValues(AudioEffect* effect, const float* values, int count) {
    auto* trigger = static_cast<TriggerEffect*>(effect);
    if (count >= 2) {
        raise(trigger->detectorLevel, values[0]);
        raise(trigger->hitLevel, values[1]);
    }
}
