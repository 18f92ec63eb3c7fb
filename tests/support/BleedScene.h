// A small drum scene with bleed, made by the test: a snare-like drum in its microphone, a kick and a hi-hat
// in the key (the other microphones), and their bleed in the drum's microphone 20 times softer
// (-26 dB) and late by the distance. After a groove to learn from come the probes: strokes of the
// drum a key gate must pass, and bleed louder than they are that it must refuse.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Types.h"

namespace bleed {

constexpr float kBleed = 0.05f;  // -26 dB
constexpr double kLookaheadMs = 5.0;

// A small repeatable noise.
struct Noise {
    std::uint32_t state = 12345;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

enum class Drum { snare, kick, hat };

// One stroke of a drum at peak 1: a decaying tone with noise on its attack (the snare's wires, the
// kick's beater), or for the hi-hat noise alone, its lows taken out.
inline std::vector<float> strokeOf(Drum drum, double rate) {
    const double toneHz = drum == Drum::snare ? 190.0 : 55.0;
    const double toneMs = drum == Drum::snare ? 60.0 : 150.0;
    const double noiseMs = drum == Drum::snare ? 12.0 : drum == Drum::kick ? 2.0 : 20.0;
    const float noiseShare = drum == Drum::snare ? 0.7f : drum == Drum::kick ? 0.4f : 1.0f;
    std::vector<float> sound(static_cast<size_t>(rate * 0.4));
    Noise noise;
    float previous = 0.0f, peak = 0.0f;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const float n = noise.next();
        const float hiss = drum == Drum::hat ? n - previous : n;  // a first difference: no lows
        previous = n;
        const float tone = drum == Drum::hat ? 0.0f : static_cast<float>(std::sin(2.0 * M_PI * toneHz * t) * std::exp(-1000.0 * t / toneMs));
        sound[i] = tone + noiseShare * hiss * static_cast<float>(std::exp(-1000.0 * t / noiseMs));
        peak = std::max(peak, std::fabs(sound[i]));
    }
    for (float& v : sound) v /= peak;
    return sound;
}

// The drum's microphone and the key. Other drums reach the key as struck and the drum's microphone
// `delayMs` later, at kBleed.
struct Scene {
    double rate;
    double delayMs;
    std::vector<float> drum, key;
    std::vector<float> sounds[3];

    Scene(double sampleRate, double delay, double seconds) : rate(sampleRate), delayMs(delay) {
        drum.assign(static_cast<size_t>(seconds * rate), 0.0f);
        key.assign(drum.size(), 0.0f);
        for (Drum d : {Drum::snare, Drum::kick, Drum::hat}) sounds[static_cast<int>(d)] = strokeOf(d, rate);
        // A floor of noise in both, far under everything.
        Noise noise;
        for (size_t i = 0; i < drum.size(); ++i) {
            drum[i] = 1e-4f * noise.next();
            key[i] = 1e-4f * noise.next();
        }
    }
    std::int64_t at(double seconds) const { return static_cast<std::int64_t>(std::lround(seconds * rate)); }
    // Strikes a drum; returns where the stroke begins in the drum's microphone.
    std::int64_t strike(Drum d, double seconds, float peak) {
        const std::vector<float>& sound = sounds[static_cast<int>(d)];
        const std::int64_t start = at(seconds);
        if (d == Drum::snare) {
            add(drum, start, sound, peak);
            return start;
        }
        add(key, start, sound, peak);
        const std::int64_t arrival = start + at(delayMs / 1000.0);
        add(drum, arrival, sound, peak * kBleed);
        return arrival;
    }
    static void add(std::vector<float>& to, std::int64_t start, const std::vector<float>& sound, float gain) {
        for (size_t i = 0; i < sound.size() && start + static_cast<std::int64_t>(i) < static_cast<std::int64_t>(to.size()); ++i)
            to[static_cast<size_t>(start) + i] += gain * sound[i];
    }
    // Four seconds to learn from: kicks and hi-hats in eighths, the drum in between.
    void groove() {
        for (int step = 0; step < 32; ++step) {
            const double t = 0.1 + 0.125 * step;
            strike(Drum::hat, t, 0.2f + 0.05f * static_cast<float>(step % 5));
            if (step % 4 == 0) strike(Drum::kick, t, 0.6f + 0.1f * static_cast<float>(step % 3));
            if (step % 8 == 5) strike(Drum::snare, t + 0.03, 0.5f);
        }
    }
    int32 window() const { return static_cast<int32>(std::lround(kLookaheadMs * 0.001 * rate)); }
};

struct Probe {
    const char* what;
    std::int64_t onset;
    bool own;
};

// The scene after the groove: a soft stroke of the drum alone; a kick whose bleed stands louder than
// it; the soft stroke on such a kick; a hi-hat's bleed, also louder.
inline std::vector<Probe> probes(Scene& scene) {
    scene.groove();
    return {{"a soft stroke of the drum, alone", scene.strike(Drum::snare, 4.6, 0.03f), true},
            {"a loud kick, its bleed louder than that stroke", scene.strike(Drum::kick, 5.0, 1.0f), false},
            {"the soft stroke struck with a loud kick", (scene.strike(Drum::kick, 5.5, 1.0f), scene.strike(Drum::snare, 5.5, 0.03f)), true},
            {"a hi-hat, its bleed louder than the soft stroke", scene.strike(Drum::hat, 6.0, 0.8f), false}};
}

}  // namespace bleed
