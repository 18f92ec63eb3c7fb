// A plug-in whose editor shows nothing beyond its parameters and chunk; its own source makes its core
// (makeBundleCore).
#include "lv2/LiveValues.h"

// Stands in for a plug-in with nothing live to report: each take function returns 0 and leaves the
// caller's buffer unwritten, so the adapter's sendLiveValues puts no object on the event output,
// and the show and apply functions drop what they are given.
int takeLiveValues(core::PluginCore*, float*) { return 0; }
void showLiveValues(core::PluginCore*, const float*, int) {}
int takeLiveWords(core::PluginCore*, std::uint32_t*, int) { return 0; }
void showLiveWords(core::PluginCore*, const std::uint32_t*, int) {}
int takeEditorValues(core::PluginCore*, float*) { return 0; }
void applyEditorValues(core::PluginCore*, const float*, int) {}
int takeLearningValues(core::PluginCore*, float*) { return 0; }
void showLearningValues(core::PluginCore*, const float*, int) {}
int takeLearnedStroke(core::PluginCore*, float*) { return 0; }
void showLearnedStroke(core::PluginCore*, const float*, int) {}
int learnedBytes(core::PluginCore*, std::uint8_t*) { return 0; }
void takeLearned(core::PluginCore*, const std::uint8_t*, int) {}
// False means "cannot tell", so no two chunks, even identical ones, count as alike.
bool loadsAlike(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t) { return false; }
