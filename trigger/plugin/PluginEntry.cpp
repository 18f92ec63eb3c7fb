// Drumlet2 as a VST 2.x plug-in: the core with its editor behind the VST 2.x adapter, and what this
// plug-in answers apart from the core.
#include <cstring>
#include <new>

#include "host/CoreEffect.h"
#include "trigger/plugin/Drumlet2.h"

namespace {

class Drumlet2Vst final : public CoreEffect {
public:
    using CoreEffect::CoreEffect;
    int32 getPlugCategory() override { return kPlugCategEffect; }
    int32 canDo(char* text) override {
        for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent"})
            if (std::strcmp(text, yes) == 0) return 1;
        return 0;
    }
};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    std::unique_ptr<TriggerEffect> core = makeDrumlet2();
    if (!core) return nullptr;
    return new (std::nothrow) Drumlet2Vst(audioMaster, std::move(core));
}
