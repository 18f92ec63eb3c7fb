// Prickel's current step, which its editor lights.
#include <cmath>

#include "host/CoreEffect.h"
#include "lv2/LiveValues.h"
#include "spike/SpikeEffect.h"

int takeLiveValues(AudioEffect* effect, float* values) {
    values[0] = static_cast<float>(static_cast<SpikeEffect*>(&static_cast<CoreEffect*>(effect)->plugin())->getCurrentStep());
    return 1;
}

void showLiveValues(AudioEffect* effect, const float* values, int count) {
    if (count < 1 || !std::isfinite(values[0])) return;
    // The editor checks the step it is given against the pattern.
    static_cast<SpikeEffect*>(&static_cast<CoreEffect*>(effect)->plugin())->showCurrentStep(static_cast<int32>(std::lround(std::fmax(-1.0f, std::fmin(values[0], 1000.0f)))));
}

int takeLiveWords(AudioEffect*, std::uint32_t*, int) { return 0; }
void showLiveWords(AudioEffect*, const std::uint32_t*, int) {}
int takeEditorValues(AudioEffect*, float*) { return 0; }
void applyEditorValues(AudioEffect*, const float*, int) {}
