// What the editor shows of the running plug-in beyond its parameters and its chunk, and what the
// editor asks of it, for each plug-in's bundle to say (LiveValues<Plugin>.cpp). The audio instance
// sends its values and words to the editor's own instance on the event output after every block:
// values are meters and states (Drumlet2's detector and hit levels, Prickel's current step), words
// a history that the editor draws column by column (Drumlet2's detector over time), and beside them
// how far a learning has come. The editor's requests (Drumlet2's audition from the waveform view, its
// learning started or stopped) go the other way, to the audio thread.
//
// An editor that learns from what plays (Drumlet2's fingerprint) gets the descriptions the audio
// instance makes while it learns, one message each, and sends what it learned back on its own: a
// chunk loads the samples again, which would stop what sounds.
#pragma once

#include <memory>

#include <cstddef>
#include <cstdint>

namespace core {
class PluginCore;
}

// The plug-in of the bundle, with its editor; null when memory runs out.
std::unique_ptr<core::PluginCore> makeBundleCore();

constexpr int kMostLiveValues = 8;
// Words one block sends at most: Drumlet2's detector columns of 12.5 ms, so 1.6 s of them, more than
// the longest block the adapter takes (65536 frames) brings at 44.1 kHz. A longer block's oldest are
// passed over.
constexpr int kMostLiveWords = 128;
constexpr int kMostEditorValues = 4;
// Floats of how far a learning has come, and of one description the editor learns from; bytes of
// what it learned.
constexpr int kMostLearningValues = 4;
constexpr int kMostStrokeValues = 64;
constexpr int kMostLearnedBytes = 1024;

// Audio thread, after a block: what the editor shows; returns how many (at most kMostLiveValues).
int takeLiveValues(core::PluginCore* effect, float* values);
// The editor's instance: what the audio instance sent.
void showLiveValues(core::PluginCore* effect, const float* values, int count);

// Audio thread, after a block: the history's words that are new since the last block, oldest
// first, at most max; returns how many.
int takeLiveWords(core::PluginCore* effect, std::uint32_t* words, int max);
// The editor's instance: the words the audio instance sent, oldest first.
void showLiveWords(core::PluginCore* effect, const std::uint32_t* words, int count);

// The editor's instance, at each of the editor's idles: what the editor asks of the audio
// (at most kMostEditorValues); returns how many. The values go to the audio instance when they change.
int takeEditorValues(core::PluginCore* effect, float* values);
// Audio thread, before the block the request applies to.
void applyEditorValues(core::PluginCore* effect, const float* values, int count);

// Audio thread, after a block, before its descriptions are taken: how far a learning has come
// (Drumlet2's seconds left and the request it runs), at most kMostLearningValues; how many. It says
// a learning is over only once none of its descriptions waits.
int takeLearningValues(core::PluginCore* effect, float* values);
// The editor's instance: what the audio instance sent.
void showLearningValues(core::PluginCore* effect, const float* values, int count);

// Audio thread, after a block, after takeLearningValues: the oldest description not yet sent, at
// most kMostStrokeValues floats; how many, 0 when none waits.
int takeLearnedStroke(core::PluginCore* effect, float* values);
// The editor's instance: a description the audio instance sent, for its editor to learn from.
void showLearnedStroke(core::PluginCore* effect, const float* values, int count);

// The editor's instance: what it has learned, at most kMostLearnedBytes; how many, 0 for nothing.
int learnedBytes(core::PluginCore* effect, std::uint8_t* bytes);
// The audio instance, on the worker's thread: what the editor learned.
void takeLearned(core::PluginCore* effect, const std::uint8_t* bytes, int size);
// Chunks that load alike but for the parameters (which travel as port values) and what was learned
// (which travels on its own), so that the editor need not send the chunk; false where the plug-in
// cannot tell.
bool loadsAlike(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize);
