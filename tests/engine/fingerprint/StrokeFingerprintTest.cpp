// The fingerprint of a drum: its description of a stroke, what it learns from a short track of a
// snare with ghost notes and the bleed of a kick and a hi-hat louder than them, its blob, and its
// judge on the audio thread, which must allocate nothing: this binary replaces malloc and operator
// new and counts the calls while the judge runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "tests/support/CountedAllocations.h"
#include "tests/support/SnareTrack.h"
#include "trigger/engine/StrokeFingerprint.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/engine/StrokeModel.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

using namespace snare_track;

constexpr int kFeatures = StrokeFingerprint::kFeatures;

// Every stroke of the track judged as the processing judges it: the signal pushed in blocks of 256,
// each stroke described as soon as `frames` frames after its onset are in.
std::vector<float> judge(const Track& track, double rate, const StrokeModel& model, int frames = StrokeFingerprint::kFrames) {
    StrokeFingerprint fingerprint;
    EXPECT_TRUE(fingerprint.prepare(static_cast<float>(rate), 256, 10.0f));
    std::vector<float> scores;
    float features[kFeatures];
    size_t next = 0;
    for (size_t start = 0; start < track.audio.size(); start += 256) {
        const auto n = static_cast<int32>(std::min<size_t>(256, track.audio.size() - start));
        fingerprint.push(track.audio.data() + start, n);
        while (next < track.onsets.size() && fingerprint.framesHeld(track.onsets[next]) >= frames) {
            const int held = fingerprint.describe(track.onsets[next], features);
            EXPECT_GE(held, frames);
            scores.push_back(model.score(features, std::min(held, frames)));
            ++next;
        }
    }
    return scores;
}

StrokeModel learnFrom(const Track& track, double rate) {
    StrokeLearner learner;
    learner.addTrack(track.audio.data(), std::ssize(track.audio), static_cast<float>(rate), track.onsets);
    EXPECT_EQ(learner.count(), track.onsets.size());
    StrokeModel model;
    EXPECT_TRUE(learner.learn(model));
    return model;
}

// Every snare stroke, the ghost notes too, over 0.5 and every bleed stroke under it.
void expectTold(const Track& track, const std::vector<float>& scores, const char* what) {
    ASSERT_EQ(scores.size(), track.onsets.size()) << what;
    for (size_t i = 0; i < scores.size(); ++i) {
        if (track.sources[i] == Source::Snare)
            EXPECT_GT(scores[i], 0.5f) << what << ": the snare stroke at " << track.onsets[i] << ", level " << track.levels[i];
        else
            EXPECT_LT(scores[i], 0.5f) << what << ": the " << nameOf(track.sources[i]) << " at " << track.onsets[i];
    }
}

}  // namespace

// Learned from a track of its own at each rate, the snare's strokes and the bleed are told apart;
// with a look-ahead of 5 ms, which holds two frames, too; and a model learned at 44.1 kHz judges
// the same performance at 96 kHz alike.
TEST(StrokeFingerprint, LearnsTheDrumFromATrackAndTellsItFromLouderBleed) {
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const Track track = makeTrack(rate);
        const StrokeModel model = learnFrom(track, rate);
        ASSERT_TRUE(model.learned());
        EXPECT_GE(model.bleedCount(), 1);
        expectTold(track, judge(track, rate, model), "whole descriptions");
        expectTold(track, judge(track, rate, model, 2), "two frames");
    }
    const StrokeModel at44 = learnFrom(makeTrack(44100.0), 44100.0);
    expectTold(makeTrack(96000.0), judge(makeTrack(96000.0), 96000.0, at44), "learned at 44.1 kHz, judged at 96 kHz");
}

// The same stroke looks the same at every rate and at every level: the description is of the sound,
// in Hz and ms.
TEST(StrokeFingerprint, DescribesAStrokeAlikeAtEveryRateAndLevel) {
    auto describeSnare = [](double rate, float level) {
        StrokeFingerprint fingerprint;
        EXPECT_TRUE(fingerprint.prepare(static_cast<float>(rate), 8192, 0.0f));
        std::vector<float> audio(static_cast<size_t>(0.1 * rate), 0.0f);
        const auto onset = static_cast<std::int64_t>(0.05 * rate);
        const StrokeSound sound(Source::Snare, level, 3);
        for (size_t i = static_cast<size_t>(onset); i < audio.size(); ++i)
            audio[i] = sound.at(static_cast<double>(i - static_cast<size_t>(onset)) / rate);
        fingerprint.push(audio.data(), static_cast<int32>(audio.size()));
        std::vector<float> features(kFeatures, -1.0f);
        float strength = 0.0f;
        EXPECT_EQ(fingerprint.describe(onset, features.data(), &strength), StrokeFingerprint::kFrames);
        EXPECT_GT(strength, 0.0f);
        return features;
    };
    const std::vector<float> reference = describeSnare(44100.0, 0.8f);
    float sum = 0.0f;
    for (float v : reference) sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-4f);
    struct Case {
        double rate;
        float level;
        float tolerance;  // largest difference of an entry, against entries that sum to 1
    };
    for (const Case& c : {Case{44100.0, 0.01f, 1e-4f}, Case{48000.0, 0.8f, 0.01f}, Case{96000.0, 0.8f, 0.01f},
                          Case{96000.0, 0.02f, 0.01f}}) {
        const std::vector<float> other = describeSnare(c.rate, c.level);
        for (int i = 0; i < kFeatures; ++i)
            EXPECT_NEAR(other[static_cast<size_t>(i)], reference[static_cast<size_t>(i)], c.tolerance)
                << "entry " << i << " at " << c.rate << " Hz, level " << c.level;
    }
}

// What cannot be described is not: an onset not yet pushed or pushed too long ago, one over
// silence, frames that are not yet in; input that is not a number leaves no trace.
TEST(StrokeFingerprint, DescribesOnlyWhatItHolds) {
    const double rate = 48000.0;
    StrokeFingerprint fingerprint;
    ASSERT_TRUE(fingerprint.prepare(static_cast<float>(rate), 512, 10.0f));
    float features[kFeatures];
    std::vector<float> silence(512, 0.0f);
    fingerprint.push(silence.data(), 512);
    EXPECT_EQ(fingerprint.describe(400, features), 0);  // silence
    EXPECT_EQ(fingerprint.describe(600, features), 0);  // not yet pushed

    std::vector<float> stroke(512);
    const StrokeSound sound(Source::Snare, 0.5f, 5);
    for (size_t i = 0; i < stroke.size(); ++i) stroke[i] = sound.at(static_cast<double>(i) / rate);
    stroke[200] = std::nanf("");
    stroke[201] = INFINITY;
    // A frame and a half in: one frame to describe; all of it: every frame.
    const int32 frame = fingerprint.frameSamples();
    fingerprint.push(stroke.data(), frame + frame / 2);
    EXPECT_EQ(fingerprint.framesHeld(512), 1);
    EXPECT_EQ(fingerprint.describe(512, features), 1);
    fingerprint.push(stroke.data() + frame + frame / 2, 512 - frame - frame / 2);
    ASSERT_GE(512, fingerprint.windowSamples());
    EXPECT_EQ(fingerprint.describe(512, features), StrokeFingerprint::kFrames);
    for (float v : features) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;

    // Far more than the room asked for later, the stroke is gone.
    for (int k = 0; k < 200; ++k) fingerprint.push(silence.data(), 512);
    EXPECT_EQ(fingerprint.describe(512, features), 0);
    // A stroke that the reset forgot is not there to describe.
    fingerprint.reset();
    EXPECT_EQ(fingerprint.pushed(), 0);
    EXPECT_EQ(fingerprint.describe(0, features), 0);
}

// The blob holds the model whole: read back, it judges every stroke as the model did; and what is
// not such a blob is refused and changes nothing.
TEST(StrokeModel, TheBlobRoundTripsAndRefusesWhatIsNotOne) {
    const double rate = 44100.0;
    const Track track = makeTrack(rate);
    const StrokeModel model = learnFrom(track, rate);
    std::vector<std::uint8_t> blob(StrokeModel::kBlobBytes);
    model.write(blob.data());
    EXPECT_LE(StrokeModel::kBlobBytes, 512u);
    StrokeModel read;
    ASSERT_TRUE(read.read(blob.data(), blob.size()));
    EXPECT_EQ(read.bleedCount(), model.bleedCount());
    EXPECT_EQ(judge(track, rate, read), judge(track, rate, model));
    std::vector<std::uint8_t> again(StrokeModel::kBlobBytes);
    read.write(again.data());
    EXPECT_EQ(again, blob);

    struct Damage {
        const char* what;
        size_t at;
        std::uint8_t value;
        long sizeChange;
    };
    const size_t firstUnused = 16 + 2 * static_cast<size_t>((1 + model.bleedCount()) * kFeatures);
    std::vector<Damage> damages = {{"tag", 0, 'X', 0},           {"version", 4, 2, 0},       {"count", 8, 4, 0},
                                   {"reserved word", 12, 1, 0},  {"a byte short", 0, 0, -1}, {"a byte over", 0, 0, 1}};
    if (model.bleedCount() < StrokeModel::kBleedTemplates) damages.push_back({"an unused template set", firstUnused, 1, 0});
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> bad = blob;
        if (d.sizeChange == 0) bad[d.at] = d.value;
        bad.resize(static_cast<size_t>(static_cast<long>(bad.size()) + d.sizeChange));
        StrokeModel kept = read;
        EXPECT_FALSE(kept.read(bad.data(), bad.size())) << d.what;
        std::vector<std::uint8_t> after(StrokeModel::kBlobBytes);
        kept.write(after.data());
        EXPECT_EQ(after, blob) << d.what << " changed the model";
    }
    // A drum's template of nothing.
    std::vector<std::uint8_t> empty = blob;
    std::fill(empty.begin() + 16, empty.begin() + 16 + 2 * kFeatures, 0);
    EXPECT_FALSE(StrokeModel().read(empty.data(), empty.size()));
    EXPECT_FALSE(StrokeModel().read(nullptr, StrokeModel::kBlobBytes));
}

// A model with nothing learned lets every hit through; too few strokes teach nothing.
TEST(StrokeModel, UnlearnedLetsEveryHitThrough) {
    StrokeModel model;
    float features[kFeatures] = {};
    features[3] = 1.0f;
    EXPECT_EQ(model.score(features, StrokeFingerprint::kFrames), 1.0f);
    StrokeLearner learner;
    for (size_t k = 0; k + 1 < StrokeLearner::kFewest; ++k) learner.add(features, 0.5f);
    EXPECT_FALSE(learner.learn(model));
    EXPECT_FALSE(model.learned());
    features[4] = std::nanf("");
    learner.add(features, 0.5f);  // left out
    EXPECT_EQ(learner.count(), StrokeLearner::kFewest - 1);
    const StrokeModel learned = learnFrom(makeTrack(44100.0), 44100.0);
    features[4] = 0.0f;
    EXPECT_EQ(learned.score(features, 0), 1.0f);
}

// The judge on the audio thread: the band filters over every block and a stroke described and
// scored when its mark falls due allocate nothing; nor does preparing again for another rate, once
// prepared for the lowest.
TEST(StrokeFingerprint, TheJudgeAllocatesNothing) {
    if (!COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted in this build";
    const StrokeModel model = learnFrom(makeTrack(48000.0), 48000.0);
    StrokeFingerprint fingerprint;
    ASSERT_TRUE(fingerprint.prepare(44100.0f, 4096, 10.0f));
    for (double rate : {96000.0, 44100.0}) {
        const Track track = makeTrack(rate, 1);
        std::vector<float> scores(track.onsets.size(), -1.0f);
        float features[kFeatures];
        allocations = 0;
        counting = true;
        const bool prepared = fingerprint.prepare(static_cast<float>(rate), 4096, 10.0f);
        size_t next = 0;
        for (size_t start = 0; start < track.audio.size(); start += 4096) {
            const auto n = static_cast<int32>(std::min<size_t>(4096, track.audio.size() - start));
            fingerprint.push(track.audio.data() + start, n);
            for (; next < track.onsets.size() && track.onsets[next] + fingerprint.windowSamples() <= fingerprint.pushed(); ++next)
                scores[next] = model.score(features, fingerprint.describe(track.onsets[next], features));
        }
        counting = false;
        EXPECT_TRUE(prepared);
        EXPECT_EQ(allocations.load(), 0) << "at " << rate << " Hz";
        EXPECT_EQ(next, track.onsets.size());
        for (float s : scores) EXPECT_TRUE(s >= 0.0f && s <= 1.0f);
    }
}

namespace {

// The track through the effect with a look-ahead of 10 ms and a level under the ghost notes, "Hit
// Note" on: the onset of each hit (its note's frame less the latency).
std::vector<std::int64_t> hitsOf(TriggerEffect& effect, const Track& track, double rate) {
    effect.setSampleRate(static_cast<float>(rate));
    effect.setBlockSize(256);
    effect.setParameter(kLookahead, 1.0f);
    effect.setParameter(kTriggerLevel, 0.02f);
    effect.setParameter(kHitNote, 37.0f / 128.0f);
    effect.activate();
    std::vector<std::int64_t> onsets;
    std::vector<float> in(256), left(256), right(256);
    core::Event sent[64];
    for (size_t start = 0; start < track.audio.size(); start += 256) {
        const auto n = static_cast<int32>(std::min<size_t>(256, track.audio.size() - start));
        std::copy_n(track.audio.begin() + static_cast<std::ptrdiff_t>(start), n, in.begin());
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        core::EventList out{sent, 0, 64};
        core::ProcessBlock block;
        block.frames = n;
        block.main = {inputs, 2};
        block.output = {outputs, 2};
        block.eventsOut = &out;
        effect.process(block);
        for (int32 k = 0; k < out.count; ++k)
            if (sent[k].bytes[0] == 0x90)
                onsets.push_back(static_cast<std::int64_t>(start) + sent[k].frame - effect.latency());
    }
    return onsets;
}

}  // namespace

// "Match" in the effect: with the model learned from the track, a hit is a snare stroke at its onset,
// never the louder kick and hi-hat bleed, which triggers with it off, and every snare stroke the
// detector finds without it is a hit with it too. The model travels with the chunk.
TEST(Match, TheHitsAreTheDrumsStrokesAndNotItsBleed) {
    const double rate = 44100.0;
    const Track track = makeTrack(rate);
    // The source of the stroke a hit starts on, each stroke counted once.
    auto sourcesOf = [&](const std::vector<std::int64_t>& hits) {
        std::vector<Source> found;
        for (std::int64_t hit : hits) {
            size_t best = 0;
            for (size_t i = 1; i < track.onsets.size(); ++i)
                if (std::llabs(track.onsets[i] - hit) < std::llabs(track.onsets[best] - hit)) best = i;
            EXPECT_LE(std::llabs(track.onsets[best] - hit), static_cast<long long>(0.002 * rate)) << "a hit at " << hit;
            found.push_back(track.sources[best]);
        }
        return found;
    };
    auto count = [](const std::vector<Source>& found, Source s) { return std::count(found.begin(), found.end(), s); };

    TriggerEffect off;
    const std::vector<Source> without = sourcesOf(hitsOf(off, track, rate));
    EXPECT_GT(count(without, Source::Kick) + count(without, Source::Hat), 0);

    TriggerEffect on;
    on.setParameter(kMatch, 0.5f);
    on.setStrokeModel(learnFrom(track, rate));
    const std::vector<std::int64_t> hits = hitsOf(on, track, rate);
    const std::vector<Source> with = sourcesOf(hits);
    EXPECT_EQ(count(with, Source::Kick) + count(with, Source::Hat), 0);
    EXPECT_GE(count(with, Source::Snare), count(without, Source::Snare));

    void* data = nullptr;
    const int32 size = on.saveState(&data, false);
    const std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    TriggerEffect loaded;
    ASSERT_EQ(loaded.loadState(chunk.data(), size, false), 1);
    EXPECT_TRUE(loaded.strokeModel().learned());
    EXPECT_EQ(loaded.getParameter(kMatch), 0.5f);
    EXPECT_EQ(hitsOf(loaded, track, rate), hits);
    // The chunk without its fingerprint part loads too, and forgets the model.
    ASSERT_EQ(loaded.loadState(chunk.data(), size - 12 - static_cast<int32>(StrokeModel::kBlobBytes), false), 1);
    EXPECT_FALSE(loaded.strokeModel().learned());
}
