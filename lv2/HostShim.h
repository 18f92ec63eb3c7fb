// The host side of the VST 2.x interface as the LV2 adapter needs it: a plug-in instance made through
// the plug-in's own factory, whose calls to the host land on a HostShim.
#pragma once

#include "host/vst2.h"

class HostShim {
public:
    virtual ~HostShim() = default;
    // Answers the plug-in's call; the defaults below are those of a host without the feature.
    virtual intptr hostCall(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr, float opt);

    // Makes the plug-in, its host calls routed to this shim; null if the plug-in could not be made.
    AEffect* createPlugin(float sampleRate, int32 blockSize);
    // Closes and frees the plug-in.
    void closePlugin();

    AEffect* plugin() const { return effect; }
    intptr dispatch(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
    }

protected:
    AEffect* effect = nullptr;
    float rate = 44100.0f;
    int32 maxBlock = 1024;
};
