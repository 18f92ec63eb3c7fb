// The sound of a small room, for drum tracks recorded in one: the same on every run.
#pragma once

#include <vector>

namespace placement {

// What a microphone hears of the room when `dry` sounds in it: early reflections 5 to 30 ms after
// the sound, then a diffuse tail that decays by 60 dB in `decaySeconds`, darker as it goes (four damped
// feedback combs into two all-passes, after Schroeder and Moorer).
// An impulse's first reflection comes back at about a third of it and the tail at 20 dB under it;
// the dry sound itself is not in the result.
std::vector<float> roomSound(const std::vector<float>& dry, double rate, double decaySeconds = 0.4);

}  // namespace placement
