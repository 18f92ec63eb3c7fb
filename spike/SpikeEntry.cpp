// Prickel as a VST 2.x plug-in: the core with its editor behind the VST 2.x adapter, and what this
// plug-in answers apart from the core.
#include <cstring>
#include <new>

#include "host/CoreEffect.h"
#include "spike/Prickel.h"

namespace {

class PrickelVst final : public CoreEffect {
public:
    using CoreEffect::CoreEffect;
    int32 canDo(char* text) override {
        if (std::strcmp(text, "receiveVstMidiEvent") == 0 || std::strcmp(text, "receiveVstTimeInfo") == 0) return 1;
        return 0;
    }
};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    std::unique_ptr<SpikeEffect> core = makePrickel();
    if (!core) return nullptr;
    return new (std::nothrow) PrickelVst(audioMaster, std::move(core));
}
