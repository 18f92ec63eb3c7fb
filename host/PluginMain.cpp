// The library's entry point, looked up by hosts as VSTPluginMain (and as main, see below).
#include "host/AudioEffect.h"

extern "C" __attribute__((visibility("default"))) AEffect* VST_CALL VSTPluginMain(audioMasterCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    // The host owns the object from here through the AEffect and hands it back with effClose,
    // which deletes it (see AudioEffect.cpp).
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}
