// Values the editor shows that live in the running plug-in rather than in its parameters or its
// chunk (Drumlet2's meters). The audio instance sends them to the editor's own instance as a float
// vector on the event output after every block; each plug-in's bundle says which they are.
#pragma once

class AudioEffect;

constexpr int kMostLiveValues = 8;

// Audio thread, after a block: what the editor shows; returns how many (at most kMostLiveValues).
int takeLiveValues(AudioEffect* effect, float* values);
// The editor's instance: what the audio instance sent.
void showLiveValues(AudioEffect* effect, const float* values, int count);
