// A plug-in whose editor shows nothing beyond its parameters and chunk.
#include "lv2/LiveValues.h"

int takeLiveValues(AudioEffect*, float*) { return 0; }
void showLiveValues(AudioEffect*, const float*, int) {}
