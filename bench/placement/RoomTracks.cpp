/*
 * Renders a drum track as a microphone in a room picks it up, and lists the tracks to render. A
 * seed fixes the room's delays, bleed filter and reverberation. The microphone's own strokes are
 * built first, then each other drum with a bleed level is built separately, filtered and mixed in.
 * The reverberator runs over that sum and its output is added to it; noise comes last, so it is
 * neither filtered nor reverberated.
 */
#include "bench/placement/RoomTracks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace placement {

namespace {

// A small room: early reflections within the first 12 ms, then Schroeder's four damped combs and two
// all-passes, scaled so that its impulse response holds `level`² of the direct sound's energy.
class Reverb {
public:
    Reverb(double rate, double seconds, float level) {
        const double combMs[4] = {29.7, 37.1, 41.1, 43.7};
        for (int k = 0; k < 4; ++k) {
            combs[k].line.assign(static_cast<size_t>(combMs[k] * 0.001 * rate), 0.0f);
            // Each trip round the loop loses its share of 60 dB: 29.7 ms with a 0.5 s decay gives
            // 10^(-0.178), about 0.66.
            combs[k].feedback = static_cast<float>(std::pow(10.0, -3.0 * combMs[k] * 0.001 / seconds));
        }
        const double passMs[2] = {5.0, 1.7};
        for (int k = 0; k < 2; ++k) passes[k].line.assign(static_cast<size_t>(passMs[k] * 0.001 * rate), 0.0f);
        const double earlyMs[4] = {3.1, 5.3, 7.9, 11.3};
        for (int k = 0; k < 4; ++k) early[k] = static_cast<size_t>(earlyMs[k] * 0.001 * rate);
        // Derived from the rate so that the combs darken alike at each rate: about 0.52 at 48 kHz,
        // 0.72 at 96 kHz.
        damping = static_cast<float>(std::exp(-2.0 * 3.14159265358979 * 5000.0 / rate));
        // An impulse through a copy, which leaves this one silent.
        Reverb probe = *this;
        std::vector<float> impulse(static_cast<size_t>(seconds * rate), 0.0f);
        impulse[0] = 1.0f;
        double energy = 0;
        for (float v : probe.run(impulse)) energy += static_cast<double>(v) * v;
        // The probe was copied while gain was still 1, so its energy is that of the unscaled
        // response. All other settings must be in place before the copy.
        gain = static_cast<float>(level / std::sqrt(std::max(energy, 1e-12)));
    }

    // Output is as long as the input, so a tail past the end is cut. Combs and all-passes keep
    // their state between calls, but the early taps reach back only within `in`: pass a whole
    // track at once.
    std::vector<float> run(const std::vector<float>& in) {
        std::vector<float> out(in.size(), 0.0f);
        const float earlyGain[4] = {0.5f, 0.4f, 0.3f, 0.25f};
        for (size_t i = 0; i < in.size(); ++i) {
            float y = 0.0f;
            for (int k = 0; k < 4; ++k)
                if (i >= early[k]) y += earlyGain[k] * in[i - early[k]];
            float late = 0.0f;
            for (Comb& c : combs) {
                const float delayed = c.line[c.at];
                c.low = delayed + damping * (c.low - delayed);
                c.line[c.at] = in[i] + c.feedback * c.low;
                c.at = (c.at + 1) % c.line.size();
                late += delayed;
            }
            for (Pass& p : passes) {
                const float delayed = p.line[p.at];
                // Spreads each echo without colouring the long-term spectrum: a lone 1 comes out
                // as -0.7, then 0.51 one line length later.
                const float v = late + 0.7f * delayed;
                p.line[p.at] = v;
                p.at = (p.at + 1) % p.line.size();
                late = delayed - 0.7f * v;
            }
            out[i] = gain * (y + 0.25f * late);
        }
        return out;
    }

private:
    struct Comb {
        std::vector<float> line;
        size_t at = 0;
        float feedback = 0, low = 0;
    };
    struct Pass {
        std::vector<float> line;
        size_t at = 0;
    };
    Comb combs[4];
    Pass passes[2];
    size_t early[4] = {};
    float damping = 0, gain = 1;
};

// One-pole filter, in place and starting from silence. At 6000 Hz and 48 kHz c is about 0.54, so a
// step to 1 reads 0.54, then 0.79.
void lowPass(std::vector<float>& audio, double hz, double rate) {
    const auto c = static_cast<float>(1.0 - std::exp(-2.0 * 3.14159265358979 * hz / rate));
    float y = 0.0f;
    for (float& v : audio) v = y += c * (v - y);
}

}  // namespace

Room roomOf(std::uint64_t seed) {
    Random random(seed ^ 0x726F6F6Dull);
    Room room;
    for (double& ms : room.delayMs) ms = random.uniform(0.5, 3.0);
    room.bleedLowPassHz = random.uniform(4000, 8000);
    // Decibels to amplitude: -24 dB gives about 0.063, -15 dB about 0.18.
    room.reverb = static_cast<float>(std::pow(10.0, random.uniform(-24, -15) / 20.0));
    room.reverbSeconds = random.uniform(0.3, 0.8);
    return room;
}

Track buildRoomTrack(const TrackSpec& spec, const KitSamples& samples, const Room& room) {
    auto strokesOf = [&](Drum drum) {
        TrackSpec part = spec;
        // Each part is built without noise, or the noise would be added once per drum.
        part.noise = 0;
        part.strokes.clear();
        for (const Stroke& s : spec.strokes)
            if (s.drum == drum) part.strokes.push_back(s);
        return part;
    };
    // The returned track starts from this one, so whatever it holds besides audio describes the
    // microphone's own strokes; from the bleed builds just the audio is taken.
    Track track = buildTrack(strokesOf(spec.drum), samples);
    for (int d = 0; d < drumCount; ++d) {
        const auto drum = static_cast<Drum>(d);
        if (drum == spec.drum || spec.bleed[d] == 0) continue;
        TrackSpec part = strokesOf(drum);
        // The part holds strokes of one drum, so every entry can take that drum's delay.
        for (double& ms : part.bleedDelayMs) ms = room.delayMs[d];
        std::vector<float> bleed = buildTrack(part, samples).audio;
        lowPass(bleed, room.bleedLowPassHz, spec.rate);
        // Bleed running past the end of the own drum's track is dropped.
        for (size_t i = 0; i < bleed.size() && i < track.audio.size(); ++i) track.audio[i] += bleed[i];
    }
    Reverb reverb(spec.rate, room.reverbSeconds, room.reverb);
    const std::vector<float> wet = reverb.run(track.audio);
    for (size_t i = 0; i < wet.size(); ++i) track.audio[i] += wet[i];
    Random noise(spec.seed ^ 0x6E6F697365ull);
    // Two uniform draws summed give triangular noise, peaking at spec.noise.
    for (float& v : track.audio) v += spec.noise * static_cast<float>(noise.uniform(-0.5, 0.5) + noise.uniform(-0.5, 0.5));
    return track;
}

const std::vector<TrackPlan>& roomTracks() {
    static const std::vector<TrackPlan> plans = {
        {kickTrack, &pacificKit(), 48000, 31}, {snareTrack, &pacificKit(), 48000, 32},
        {tomTrack, &pacificKit(), 48000, 33},  {kickTrack, &forzeeKit(), 96000, 41},
        {snareTrack, &forzeeKit(), 96000, 42}, {tomTrack, &forzeeKit(), 96000, 43},
        {kickTrack, &millo2Kit(), 44100, 51},  {snareTrack, &millo2Kit(), 44100, 52},
        {tomTrack, &millo2Kit(), 44100, 53},
    };
    return plans;
}

}  // namespace placement
