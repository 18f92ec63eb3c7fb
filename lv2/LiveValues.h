// What the editor shows of the running plug-in beyond its parameters and its chunk, and what the
// editor asks of it, for each plug-in's bundle to say (LiveValues<Plugin>.cpp). The audio instance
// sends its values and words to the editor's own instance on the event output after every block:
// values are meters and states (Drumlet2's detector and hit levels, Prickel's current step), words
// a history that the editor draws column by column (Drumlet2's detector over time). The editor's
// requests (Drumlet2's audition from the waveform view) go the other way, to the audio thread.
#pragma once

#include <memory>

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
