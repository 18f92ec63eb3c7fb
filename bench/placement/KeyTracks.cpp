/*
 * Builds a drum's microphone signal and its key side by side from one list of strokes, so that the
 * true onsets and the bleed arrivals are known to the sample. keyTrackPlans lists the tracks,
 * keyTrackSpec adds delays drawn from the track's seed, and buildKeyTrack mixes samples, room and
 * noise. The random parts come from seeds, so one spec and kit give the same signals again.
 * keyOfTrack takes the same path and keeps only the key.
 */
#include "bench/placement/KeyTracks.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {

// The peak a stroke of this velocity reaches in its own microphone, as the benchmark's tracks place it.
float strokePeak(float velocity) { return 0.9f * velocity * velocity; }

// Takes the first layer whose top is not below the velocity, so the tops must rise; a velocity
// above them all gets the last layer. The drum needs at least one layer, since buildKeyTrack uses
// the result as an index.
int layerOf(const KitDrum& drum, float velocity) {
    for (size_t i = 0; i < drum.layerTop.size(); ++i)
        if (velocity <= drum.layerTop[i]) return static_cast<int>(i);
    return static_cast<int>(drum.layerTop.size()) - 1;
}

void addAt(std::vector<float>& to, std::int64_t start, const std::vector<float>& sample, float gain) {
    // Cuts the sample at both ends of the buffer. A negative start wraps in size_t and adding i
    // wraps it back: start -3 with i 5 writes to[2].
    for (size_t i = 0; i < sample.size() && start + static_cast<std::int64_t>(i) < std::ssize(to); ++i)
        if (start + static_cast<std::int64_t>(i) >= 0) to[static_cast<size_t>(start) + i] += sample[i] * gain;
}

// A room of about 0.6 s: four combs in parallel, two all-passes in series, its delays stretched by
// `spread` so that the rooms two microphones hear do not match sample for sample.
std::vector<float> roomOf(const std::vector<float>& dry, double rate, double spread, float level) {
    const double combMs[4] = {29.7, 37.1, 41.1, 43.7};
    const double allPassMs[2] = {5.0, 1.7};
    std::vector<float> wet(dry.size(), 0.0f);
    for (double ms : combMs) {
        const auto delay = static_cast<size_t>(ms * spread * 0.001 * rate);
        // Each comb falls 60 dB in 0.6 s whatever its delay: 29.7 ms at spread 1 gives 10^-0.1485,
        // about 0.71 a pass, and the longer combs get less.
        const auto feedback = static_cast<float>(std::pow(10.0, -3.0 * ms * spread * 0.001 / 0.6));
        std::vector<float> line(delay, 0.0f);
        for (size_t i = 0, at = 0; i < dry.size(); ++i, at = (at + 1) % delay) {
            const float out = line[at];
            line[at] = dry[i] + feedback * out;
            wet[i] += 0.25f * out;
        }
    }
    for (double ms : allPassMs) {
        const auto delay = static_cast<size_t>(ms * spread * 0.001 * rate);
        std::vector<float> line(delay, 0.0f);
        for (size_t i = 0, at = 0; i < wet.size(); ++i, at = (at + 1) % delay) {
            const float delayed = line[at];
            const float in = wet[i];
            line[at] = in + 0.7f * delayed;
            wet[i] = delayed - 0.7f * line[at];
        }
    }
    for (float& v : wet) v *= level;
    return wet;
}

// A first-order low-pass: the high end a farther microphone loses.
void lowPass(std::vector<float>& signal, double hz, double rate) {
    const auto a = static_cast<float>(1.0 - std::exp(-2.0 * M_PI * hz / rate));
    float state = 0.0f;
    for (float& v : signal) v = state += a * (v - state);
}

void addNoise(std::vector<float>& signal, float peak, std::uint64_t seed) {
    Random noise(seed);
    for (float& v : signal) v += peak * static_cast<float>(noise.uniform(-0.5, 0.5) + noise.uniform(-0.5, 0.5));
}

}  // namespace

KeyTrackSpec keyTrackSpec(const TrackSpec& track, bool room) {
    KeyTrackSpec spec;
    spec.track = track;
    Random random(track.seed ^ 0x64656C6179ull);
    // Draws for the track's own drum too, so the other drums' delays do not depend on which drum
    // the track is for; buildKeyTrack does not use that one.
    for (double& ms : spec.delayMs) ms = random.uniform(0.5, 3.0);
    spec.room = room;
    spec.ownInKey = room ? 0.1f : 0.0f;
    return spec;
}

KeyTrack buildKeyTrack(const KeyTrackSpec& spec, const KitSamples& samples) {
    const TrackSpec& t = spec.track;
    KeyTrack result;
    Track& track = result.track;
    track.name = t.name;
    track.rate = t.rate;
    const auto frames = static_cast<size_t>(t.seconds * t.rate);
    track.audio.assign(frames, 0.0f);
    result.key.assign(frames, 0.0f);
    std::vector<float> bleed(frames, 0.0f), kit(frames, 0.0f);
    auto samplesOf = [&](double ms) { return static_cast<std::int64_t>(std::lround(ms * 0.001 * t.rate)); };
    for (const Stroke& stroke : t.strokes) {
        const int d = static_cast<int>(stroke.drum);
        const int layer = layerOf(t.kit->drums[d], stroke.velocity);
        const std::vector<float>& sample = samples.layers[d][layer];
        // Brings the sample's own peak to the stroke's: velocity 0.5 asks for 0.225, so a layer
        // peaking at 0.75 is scaled by 0.3.
        const float gain = strokePeak(stroke.velocity) / samples.peaks[d][layer];
        const std::int64_t start = std::llround(stroke.seconds * t.rate);
        addAt(kit, start, sample, gain);
        if (stroke.drum == t.drum) {
            addAt(track.audio, start, sample, gain);
            if (spec.ownInKey > 0) addAt(result.key, start + samplesOf(1.5), sample, gain * spec.ownInKey);
            track.truth.push_back({start + onsetIndex(sample, gain), stroke.velocity, strokePeak(stroke.velocity), stroke.kind});
        } else if (t.bleed[d] > 0) {
            // The key gets the stroke undelayed and at full level; the microphone gets it later
            // and scaled. A drum whose bleed gain is 0 stays out of both, except through the room.
            addAt(result.key, start, sample, gain);
            const std::int64_t arrival = start + samplesOf(spec.delayMs[d]);
            addAt(bleed, arrival, sample, gain * t.bleed[d]);
            static const char* const kNames[drumCount] = {"kick", "snare", "tom", "hat"};
            result.bleed.push_back({arrival + onsetIndex(sample, gain), stroke.velocity, strokePeak(stroke.velocity) * t.bleed[d],
                                    kNames[d]});
        }
    }
    if (spec.room) {
        // Filters the bleed while it is still apart from the drum's own strokes, which keep their
        // high end; that is why the bleed is mixed in only after the room.
        lowPass(bleed, 5000.0, t.rate);
        const std::vector<float> near = roomOf(kit, t.rate, 1.0, 0.015f), far = roomOf(kit, t.rate, 1.13, 0.015f);
        for (size_t i = 0; i < frames; ++i) {
            track.audio[i] += near[i];
            result.key[i] += far[i];
        }
    }
    for (size_t i = 0; i < frames; ++i) track.audio[i] += bleed[i];
    addNoise(track.audio, t.noise, t.seed ^ 0x6E6F697365ull);
    // A seed of its own for each signal keeps the two noises unrelated.
    addNoise(result.key, t.noise, t.seed ^ 0x6B65796E6Full);
    auto byOnset = [](const TruthHit& a, const TruthHit& b) { return a.onset < b.onset; };
    // measure walks the hits forward in time, and differing delays or onset offsets can put
    // strokes out of order.
    std::sort(track.truth.begin(), track.truth.end(), byOnset);
    std::sort(result.bleed.begin(), result.bleed.end(), byOnset);
    return result;
}

std::vector<float> keyOfTrack(const TrackSpec& track, const KitSamples& samples, bool room, size_t frames) {
    KeyTrackSpec spec = keyTrackSpec(track, room);
    std::vector<float> key = buildKeyTrack(spec, samples).key;
    key.resize(frames, 0.0f);
    return key;
}

// Built on the first call and kept, so callers may hold the reference.
const std::vector<KeyTrackPlan>& keyTrackPlans() {
    static const std::vector<KeyTrackPlan> plans = [] {
        std::vector<KeyTrackPlan> all;
        for (const TrackPlan& plan : benchmarkTracks()) all.push_back({plan.make, plan.kit, plan.rate, plan.seed, false});
        const std::vector<KeyTrackPlan> heldOut = {
            {kickTrack, &forzeeKit(), 48000, 31, true},   {snareTrack, &forzeeKit(), 48000, 32, true},
            {tomTrack, &forzeeKit(), 48000, 33, true},    {kickTrack, &pacificKit(), 96000, 41, true},
            {snareTrack, &pacificKit(), 96000, 42, true}, {tomTrack, &pacificKit(), 96000, 43, true},
            {kickTrack, &millo2Kit(), 44100, 51, true},   {snareTrack, &millo2Kit(), 44100, 52, true},
            {tomTrack, &millo2Kit(), 44100, 53, true},
        };
        all.insert(all.end(), heldOut.begin(), heldOut.end());
        return all;
    }();
    return plans;
}

}  // namespace placement
