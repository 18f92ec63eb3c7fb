// A synthetic close-mic snare track with a known onset for every stroke: loud strokes and ghost
// notes of the snare, and the bleed of a kick and a hi-hat louder than the ghosts, over a noise
// floor. The same numbers on every platform and, in Hz and seconds, at every rate.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace snare_track {

constexpr double kPi = 3.14159265358979323846;

struct Noise {
    std::uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

enum class Source { Snare, Kick, Hat };

// A band of noise made of many sines of the stroke's own phases, so that it sounds the same at
// every rate.
struct NoiseBand {
    double hz[32], phase[32];
    NoiseBand(double low, double high, std::uint32_t seed) {
        Noise noise{seed};
        for (int k = 0; k < 32; ++k) {
            hz[k] = low * std::pow(high / low, (k + 0.5 + 0.4 * noise.next()) / 32);
            phase[k] = kPi * noise.next();
        }
    }
    double at(double t) const {
        double v = 0.0;
        for (int k = 0; k < 32; ++k) v += std::sin(2 * kPi * hz[k] * t + phase[k]);
        return v / 4.0;
    }
};

// One stroke of a source at time t (seconds after its onset): a snare's 185 Hz body under the noise
// of its wires; a kick's tone falling from 120 to 55 Hz with a click of the beater; a hi-hat's
// bright noise. The noise is the stroke's own (by seed), so that no two strokes are alike.
struct StrokeSound {
    StrokeSound(Source source, float level, std::uint32_t seed)
        : source(source), level(level), wires(1500, 9000, seed), metal(6000, 16000, seed) {}

    float at(double t) const {
        switch (source) {
            case Source::Snare:
                return level * static_cast<float>(0.6 * std::sin(2 * kPi * 185 * t) * std::exp(-t / 0.05) +
                                                  0.5 * wires.at(t) * std::exp(-t / 0.04));
            case Source::Kick: {
                const double phase = 2 * kPi * (55 * t + 65 * 0.01 * (1 - std::exp(-t / 0.01)));
                const double click = t < 0.002 ? std::sin(2 * kPi * 3000 * t) * (1 - t / 0.002) : 0.0;
                return level * static_cast<float>(0.9 * std::sin(phase) * std::exp(-t / 0.15) + 0.3 * click);
            }
            case Source::Hat:
                return level * static_cast<float>(0.5 * metal.at(t) * std::exp(-t / 0.02));
        }
        return 0.0f;
    }

    Source source;
    float level;
    NoiseBand wires, metal;
};

struct Placed {
    double seconds;
    Source source;
    float level;
};

struct Track {
    std::vector<float> audio;
    std::vector<std::int64_t> onsets;  // of every stroke, in order
    std::vector<Source> sources;
    std::vector<float> levels;
};

// Two bars of 16ths at 120 BPM: loud snare strokes on 2 and 4, ghost notes 24 dB under them, a kick
// on 1 and 3 and a hi-hat on the 8ths off the beat, both louder than the ghosts (in this microphone
// they are bleed), and a noise floor.
inline Track makeTrack(double rate, int bars = 2) {
    std::vector<Placed> strokes;
    for (int bar = 0; bar < bars; ++bar) {
        const double start = 0.1 + bar * 2.0;
        auto at = [&](int sixteenth) { return start + sixteenth * 0.125; };
        for (int s : {4, 12}) strokes.push_back({at(s), Source::Snare, 0.7f + 0.05f * bar});
        for (int s : {3, 7, 9, 14}) strokes.push_back({at(s), Source::Snare, 0.045f + 0.005f * (s % 3)});
        for (int s : {0, 8}) strokes.push_back({at(s), Source::Kick, 0.14f});
        for (int s : {2, 6, 10}) strokes.push_back({at(s), Source::Hat, 0.12f});
    }
    std::sort(strokes.begin(), strokes.end(), [](const Placed& a, const Placed& b) { return a.seconds < b.seconds; });
    Track track;
    track.audio.assign(static_cast<size_t>((0.5 + bars * 2.0) * rate), 0.0f);
    Noise floor{7};
    for (float& v : track.audio) v = 1e-4f * floor.next();
    std::uint32_t seed = 1;
    for (const Placed& p : strokes) {
        const auto onset = static_cast<std::int64_t>(std::llround(p.seconds * rate));
        const StrokeSound sound(p.source, p.level, seed++);
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(0.4 * rate) && onset + i < std::ssize(track.audio); ++i)
            track.audio[static_cast<size_t>(onset + i)] += sound.at(static_cast<double>(i) / rate);
        track.onsets.push_back(onset);
        track.sources.push_back(p.source);
        track.levels.push_back(p.level);
    }
    return track;
}

inline const char* nameOf(Source s) { return s == Source::Snare ? "snare" : s == Source::Kick ? "kick" : "hat"; }

}  // namespace snare_track
