// The plug-in file's own part of the entry point (host/PluginMain.cpp calls it).
#include "trigger/plugin/Drumlet2.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return makeDrumlet2(audioMaster).release(); }
