// The plug-in's creation: host/PluginMain.cpp (VST) and the LV2 adapter call it.
#include "trigger/plugin/Drumlet2.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return makeDrumlet2(audioMaster).release(); }
