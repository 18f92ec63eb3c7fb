// The placement measurement checked against answers known in advance, and today's figures on a
// short track of recorded kit samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/Placement.h"

using namespace placement;

namespace {

// Each test writes its own folder (ctest runs them side by side); the converted kits are shared.
const std::string work = PLACEMENT_WORK;
const std::string kits = work + "/kits";
std::string folderOf(const char* test) { return work + "/" + test; }

// A voice of the marker as a trigger plays it: `levels[k]` on frame k from `start`.
void addVoice(plughost::Audio& out, std::int64_t start, const std::vector<float>& levels, int length) {
    for (size_t k = 0; k < levels.size() && k < static_cast<size_t>(length); ++k) {
        out.channels[0][static_cast<size_t>(start) + k] += levels[k];
        out.channels[1][static_cast<size_t>(start) + k] += levels[k] * static_cast<float>(k + 1) / static_cast<float>(length);
    }
}

std::vector<float> glide(float from, float to, float c, size_t n) {
    std::vector<float> levels;
    for (float level = from; levels.size() < n; level = to + (level - to) * c) levels.push_back(level);
    return levels;
}

}  // namespace

// Voices alone, a voice starting while another fades, and the matching of starts to onsets.
TEST(PlacementMeasure, ReadsVoiceStartsAndMatchesThemToOnsets) {
    const int length = markerLength(44100);
    plughost::Audio out;
    out.sampleRate = 44100;
    out.channels.assign(2, std::vector<float>(20000, 0.0f));
    addVoice(out, 1000, glide(0.02f, 0.8f, 0.97f, length), length);  // rises to its level
    addVoice(out, 3000, glide(0.5f, 0.5f, 1.0f, 300), length);       // taken over after 300 frames:
    std::vector<float> fading;
    for (float level = 0.5f * 0.9f; level >= 1e-4f; level *= 0.9f) fading.push_back(level);
    for (size_t k = 0; k < fading.size(); ++k) {  // it fades on from frame 300 of its marker
        out.channels[0][3300 + k] += fading[k];
        out.channels[1][3300 + k] += fading[k] * static_cast<float>(301 + k) / static_cast<float>(length);
    }
    addVoice(out, 3300, glide(0.1f, 0.3f, 0.9f, length), length);
    addVoice(out, 9000, glide(0.25f, 0.25f, 1.0f, length), length);

    const std::vector<VoiceStart> starts = readStarts(out, length);
    ASSERT_EQ(starts.size(), 4u);
    const std::int64_t frames[] = {1000, 3000, 3300, 9000};
    const float firsts[] = {0.02f, 0.5f, 0.1f, 0.25f};
    const float settled[] = {0.8f, 0.5f, 0.3f, 0.25f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(starts[i].frame, frames[i]);
        EXPECT_NEAR(starts[i].first, firsts[i], 1e-4);
        EXPECT_NEAR(starts[i].settled, settled[i], 2e-3);
    }

    // onsets: 2 ms before the first start (found), one with no start (missed), 13 ms before the
    // last start (outside the window: missed, and that start is false)
    const std::vector<TruthHit> truth = {{1000 - 88, 0.9f, 0, "main"}, {3000, 0.6f, 0, "main"},
                                         {3300, 0.3f, 0, "flam-main"}, {6000, 0.5f, 0, "double-second"},
                                         {9000 - 573, 0.2f, 0, "main"}};
    const Figures f = measure(truth, starts, 44100);
    EXPECT_EQ(f.hits, 5);
    EXPECT_EQ(f.found, 3);
    EXPECT_EQ(f.missed, 2);
    EXPECT_EQ(f.falseHits, 1);
    EXPECT_EQ(f.flamMainsFound, 1);
    EXPECT_EQ(f.secondsFound, 0);
    // each hit's own start, or none: what the per-hit lines and the window bound read
    EXPECT_EQ(f.startOf, (std::vector<std::int64_t>{1000, 3000, 3300, -1, -1}));
    ASSERT_EQ(f.errorMs[2].size(), 1u);
    EXPECT_NEAR(f.errorMs[2][0], 88 / 44.1, 1e-9);
    EXPECT_DOUBLE_EQ(f.spearman, 1.0);
    EXPECT_NEAR(quantile(f.firstOverSettled, 0.0), 0.02 / 0.8, 1e-3);
    EXPECT_DOUBLE_EQ(quantile({3, 1, 2, 4}, 0.5), 2.5);
}

// Three starts within one marker, the third taking both voices' places, as a retrigger plays an
// attack: three starts, and none more when the voices the reading assumed end after the real ones.
TEST(PlacementMeasure, ReadsAThirdVoiceThatReplacesTwoAsOneStart) {
    const int length = markerLength(48000);
    plughost::Audio out;
    out.sampleRate = 48000;
    out.channels.assign(2, std::vector<float>(6000, 0.0f));
    addVoice(out, 1000, glide(0.005f, 0.005f, 1.0f, 154), length);
    addVoice(out, 1054, glide(0.15f, 0.15f, 1.0f, 100), length);
    addVoice(out, 1154, glide(0.68f, 0.68f, 1.0f, length), length);
    const std::vector<VoiceStart> starts = readStarts(out, length);
    ASSERT_EQ(starts.size(), 3u);
    const std::int64_t frames[] = {1000, 1054, 1154};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(starts[i].frame, frames[i]);
        EXPECT_GT(starts[i].first, 0.0f);
    }
}

// A hit just over the level plays its voice 88 dB and more under full scale: such a voice is read at
// its first frame where it starts over a loud one, and a quiet voice whose level glides is one start.
TEST(PlacementMeasure, ReadsTheQuietestVoicesAtTheirFirstFrame) {
    const int length = markerLength(48000);
    plughost::Audio out;
    out.sampleRate = 48000;
    out.channels.assign(2, std::vector<float>(8000, 0.0f));
    addVoice(out, 1000, glide(0.9f, 0.9f, 1.0f, length), length);
    addVoice(out, 1300, glide(1e-5f, 1e-5f, 1.0f, length), length);      // 99 dB under the loud one
    addVoice(out, 4000, glide(2e-6f, 4e-5f, 0.99f, length), length);     // alone, rising as a voice follows its hit
    addVoice(out, 6000, glide(0.5f, 0.5f, 1.0f, 40), length);            // taken over by a third, quiet one
    addVoice(out, 6040, glide(0.7f, 0.7f, 1.0f, length), length);
    addVoice(out, 6400, glide(3e-5f, 3e-5f, 1.0f, length), length);
    const std::vector<VoiceStart> starts = readStarts(out, length);
    std::vector<std::int64_t> frames;
    for (const VoiceStart& s : starts) frames.push_back(s.frame);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1000, 1300, 4000, 6000, 6040, 6400}));
}

// Steps through Drumlet2: each hit starts on the step's first sample at the velocity the step gives,
// and the voice plays on at that level, so every figure is known.
TEST(PlacementMeasure, Drumlet2PlacesTheMarkerOnStepsExactly) {
    const std::string dir = folderOf("steps");
    for (double rate : {44100.0, 48000.0}) {
        Track track;
        track.name = "steps-" + std::to_string(static_cast<int>(rate));
        track.rate = rate;
        track.audio.assign(static_cast<size_t>(rate * 2), 0.0f);
        const float amplitudes[] = {0.3f, 0.9f, 0.5f, 0.7f};
        for (int i = 0; i < 4; ++i) {
            const auto at = static_cast<std::int64_t>(rate * (0.2 + 0.4 * i)) + 7 * i;
            for (int k = 0; k < static_cast<int>(rate * 0.03); ++k) track.audio[static_cast<size_t>(at + k)] = amplitudes[i];
            track.truth.push_back({at, amplitudes[i], amplitudes[i], "main"});
        }
        std::string error;
        ASSERT_TRUE(writeTrack(track, dir, &error)) << error;
        const std::string marker = dir + "/marker-" + std::to_string(static_cast<int>(rate)) + ".wav";
        ASSERT_TRUE(plughost::writeFloatWav(marker, markerSample(rate), &error)) << error;
        plughost::Audio output;
        ASSERT_TRUE(renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, dir + "/" + track.name + ".wav", marker,
                                   {{"Dry Level", 0}, {"Level Mod", 1}, {"Filter Mod", 0}, {"Trigger Level", 0.15},
                                    {"Hold time", 0.1}},
                                   dir + "/" + track.name + "-out.wav", output, &error))
            << error;
        const std::vector<VoiceStart> starts = readStarts(output, markerLength(rate));
        ASSERT_EQ(starts.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(starts[static_cast<size_t>(i)].frame, track.truth[static_cast<size_t>(i)].onset);
            const float velocity = (amplitudes[i] - 0.15f) / (1.000001f - 0.15f);
            EXPECT_NEAR(starts[static_cast<size_t>(i)].first, velocity, 1e-5);
            EXPECT_NEAR(starts[static_cast<size_t>(i)].settled, velocity, 1e-5);
        }
        const Figures f = measure(track.truth, starts, rate);
        EXPECT_EQ(f.found, 4);
        EXPECT_EQ(f.falseHits, 0);
        EXPECT_DOUBLE_EQ(f.spearman, 1.0);
        for (const auto& errors : f.errorMs)
            for (double e : errors) EXPECT_EQ(e, 0.0);
    }

    // a name plughost does not know stops the render with its message instead of being left out
    plughost::Audio output;
    std::string error;
    EXPECT_FALSE(renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, dir + "/steps-44100.wav", dir + "/marker-44100.wav",
                                {{"No Such Knob", 0.5}}, dir + "/unknown-out.wav", output, &error));
    EXPECT_NE(error.find("No Such Knob"), std::string::npos) << error;
}

// The same recorded strokes, onsets and velocities on every run, with every kind of stroke.
TEST(PlacementTracks, AreRepeatableWithOnsetsAtTenPercentOfEachPeak) {
    KitSamples samples;
    std::string error;
    ASSERT_TRUE(loadKit(milloKit(), 48000, kits, samples, &error)) << error;
    const TrackSpec spec = snareTrack(milloKit(), 48000, 4, 5);
    const Track a = buildTrack(spec, samples), b = buildTrack(spec, samples);
    EXPECT_EQ(a.audio, b.audio);
    ASSERT_EQ(a.truth.size(), b.truth.size());
    std::set<std::string> kinds;
    for (size_t i = 0; i < a.truth.size(); ++i) {
        EXPECT_EQ(a.truth[i].onset, b.truth[i].onset);
        kinds.insert(a.truth[i].kind);
    }
    for (const char* kind : {"main", "ghost", "flam-grace", "flam-main", "roll"}) EXPECT_TRUE(kinds.count(kind)) << kind;

    const std::vector<float> sample = {0.0f, 0.01f, -0.05f, 0.2f, -1.0f, 0.5f};
    EXPECT_EQ(onsetIndex(sample, 0.3f), 3);
}

// Today's figures on a short kick and snare track with the benchmark's settings for them (100 Hz
// high cut, level 0.15, hold 40 ms; 300 Hz low cut, level 0.03, hold 30 ms), printed, held to no goal.
TEST(PlacementTracks, PrintTodaysFiguresForShortTracks) {
    const std::string dir = folderOf("figures");
    struct Case {
        TrackSpec spec;
        std::vector<Setting> settings;
    };
    std::string error;
    KitSamples pearl;
    ASSERT_TRUE(loadKit(blackPearlKit(), 44100, kits, pearl, &error)) << error;
    const std::vector<Setting> measuring = {{"Dry Level", 0}, {"Level Mod", 1}, {"Filter Mod", 0}};
    Case cases[] = {
        {kickTrack(blackPearlKit(), 44100, 2, 11), {{"HighCut Freq", 0.0673}, {"Trigger Level", 0.15}, {"Hold time", 0.2001}}},
        {snareTrack(blackPearlKit(), 44100, 4, 12), {{"LowCut Freq", 0.165}, {"Trigger Level", 0.03}, {"Hold time", 0.1733}}},
    };
    for (Case& c : cases) {
        const Track track = buildTrack(c.spec, pearl);
        ASSERT_TRUE(writeTrack(track, dir, &error)) << error;
        const std::string marker = dir + "/marker-44100.wav";
        ASSERT_TRUE(plughost::writeFloatWav(marker, markerSample(44100), &error)) << error;
        std::vector<Setting> settings = measuring;
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        plughost::Audio output;
        ASSERT_TRUE(renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, dir + "/" + track.name + ".wav", marker, settings,
                                   dir + "/" + track.name + "-out.wav", output, &error))
            << error;
        const Figures f = measure(track.truth, readStarts(output, markerLength(44100)), 44100);
        std::printf("%s: %d hits, %d found, %d missed, %d false; spearman %.3f; first/settled median %.3f\n",
                    track.name.c_str(), f.hits, f.found, f.missed, f.falseHits, f.spearman,
                    quantile(f.firstOverSettled, 0.5));
        for (int band = 0; band < 3; ++band)
            std::printf("  %-6s %zu/%d found, timing error median %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                        velocityBands[band].name, f.errorMs[band].size(), f.bandHits[band],
                        quantile(f.errorMs[band], 0.5), quantile(f.errorMs[band], 0.95), quantile(f.errorMs[band], 1.0));
        EXPECT_GT(f.found, 0);
    }
}
