// A plug-in whose editor shows nothing beyond its parameters and chunk.
#include "lv2/LiveValues.h"

int takeLiveValues(AudioEffect*, float*) { return 0; }
void showLiveValues(AudioEffect*, const float*, int) {}
int takeLiveWords(AudioEffect*, std::uint32_t*, int) { return 0; }
void showLiveWords(AudioEffect*, const std::uint32_t*, int) {}
int takeEditorValues(AudioEffect*, float*) { return 0; }
void applyEditorValues(AudioEffect*, const float*, int) {}
