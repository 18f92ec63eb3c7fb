// Older hosts look for an entry called main. C++ reserves that name, so the symbol is given through
// an assembler label; on Windows the module-definition file exports the alias instead.
#include "host/AudioEffect.h"

extern "C" AEffect* VST_CALL VSTPluginMain(audioMasterCallback audioMaster);

extern "C" __attribute__((visibility("default"))) AEffect* VST_CALL vstLegacyMain(audioMasterCallback audioMaster)
    __asm__("main");

extern "C" AEffect* VST_CALL vstLegacyMain(audioMasterCallback audioMaster) { return VSTPluginMain(audioMaster); }
