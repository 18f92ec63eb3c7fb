/*
 * Plays the host for one plug-in. Calls from the plug-in enter through shimCallback, which finds
 * the owning shim, and hostCall answers them from the shim's stored rate and block size. Calls to
 * the plug-in go through dispatch, starting with the open, rate and block size that createPlugin
 * sends in that order.
 */
#include "lv2/HostShim.h"

#include <cstring>

#include "host/AudioEffect.h"

namespace {

// The shim of a plug-in being made: its constructor calls the host before AEffect::resvd1 can tell
// which shim it belongs to.
thread_local HostShim* shimBeingMade = nullptr;

intptr VST_CALL shimCallback(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt) {
    HostShim* shim = effect && effect->resvd1 ? reinterpret_cast<HostShim*>(effect->resvd1) : shimBeingMade;
    if (!shim) return opcode == audioMasterVersion ? kVstVersion : 0;
    return shim->hostCall(effect, opcode, index, value, ptr, opt);
}

}  // namespace

intptr HostShim::hostCall(AEffect*, int32 opcode, int32, intptr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return kVstVersion;
        // The member effect is still null while the plug-in's constructor runs, so the answer is 0
        // then.
        case audioMasterCurrentId: return effect ? effect->uniqueID : 0;
        case audioMasterGetSampleRate: return static_cast<intptr>(rate);
        case audioMasterGetBlockSize: return maxBlock;
        case audioMasterGetCurrentProcessLevel: return 1;
        case audioMasterGetVendorString: copyHostString(static_cast<char*>(ptr), "LV2 host", kVstMaxVendorStrLen); return 1;
        case audioMasterGetProductString: copyHostString(static_cast<char*>(ptr), "LV2 adapter", kVstMaxProductStrLen); return 1;
        case audioMasterGetVendorVersion: return 1;
        default: return 0;
    }
}

AEffect* HostShim::createPlugin(float sampleRate, int32 blockSize) {
    // Stored before the plug-in is made, since its constructor may already ask for them.
    rate = sampleRate;
    maxBlock = blockSize;
    shimBeingMade = this;
    AudioEffect* made = createEffectInstance(shimCallback);
    shimBeingMade = nullptr;
    if (!made) return nullptr;
    effect = made->getAeffect();
    // Set before the first dispatch: shimBeingMade is null again, so this is the only way back to
    // the shim.
    effect->resvd1 = reinterpret_cast<intptr>(this);
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    return effect;
}

void HostShim::closePlugin() {
    if (!effect) return;
    dispatch(effClose);
    effect = nullptr;
}
