// A plug-in that only delays its input and reports the delay as its latency, as a host must
// compensate it: parameter 0 sets the delay (0 to 1000 frames), parameter 1 the frame after which it
// changes to a second delay (parameter 2) and tells the host through ioChanged, as a plug-in whose
// latency follows a setting does.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "host/AudioEffect.h"

namespace {

constexpr int kParamCount = 3;
constexpr int kMaxDelay = 1000;
const char* const kNames[kParamCount] = {"Delay", "Change At", "Changed Delay"};

int framesOf(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * kMaxDelay + 0.5f); }

class DelayTestEffect : public AudioEffectX {
public:
    explicit DelayTestEffect(audioMasterCallback master) : AudioEffectX(master, 1, kParamCount) {
        setUniqueID(('D' << 24) | ('l' << 16) | ('T' << 8) | 's');
        setNumInputs(2);
        setNumOutputs(2);
        canProcessReplacing();
    }

    void setParameter(int32 index, float value) override {
        if (index < 0 || index >= kParamCount) return;
        values[index] = value;
        if (index == 0) setInitialDelay(framesOf(value));
    }
    float getParameter(int32 index) override { return index >= 0 && index < kParamCount ? values[index] : 0.0f; }
    void getParameterName(int32 index, char* text) override {
        std::strcpy(text, index >= 0 && index < kParamCount ? kNames[index] : "");
    }
    void getParameterDisplay(int32 index, char* text) override {
        std::snprintf(text, 8, "%d", index == 1 ? static_cast<int>(getParameter(1) * 100000.0f) : framesOf(getParameter(index)));
    }
    bool getEffectName(char* name) override {
        std::strcpy(name, "DelayTest");
        return true;
    }
    void resume() override {
        delay = framesOf(values[0]);
        setInitialDelay(delay);
        processed = 0;
        for (auto& line : lines) line.assign(kMaxDelay + 1, 0.0f);
        at = 0;
    }
    // Frame by frame, so that the change falls on its frame whatever the block size.
    void processReplacing(float** inputs, float** outputs, int32 frames) override {
        const long long changeAt = values[1] > 0.0f ? static_cast<long long>(values[1] * 100000.0f) : -1;
        for (int32 i = 0; i < frames; ++i, ++processed) {
            if (processed == changeAt) {
                delay = framesOf(values[2]);
                setInitialDelay(delay);
                ioChanged();
            }
            for (int c = 0; c < 2; ++c) {
                lines[c][at] = inputs[c][i];
                outputs[c][i] = lines[c][(at + kMaxDelay + 1 - delay) % (kMaxDelay + 1)];
            }
            at = (at + 1) % (kMaxDelay + 1);
        }
    }

private:
    float values[kParamCount] = {};
    int delay = 0;
    long long processed = 0;
    std::vector<float> lines[2];
    int at = 0;
};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    return new (std::nothrow) DelayTestEffect(audioMaster);
}
