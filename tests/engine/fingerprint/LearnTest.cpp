// Learning from what plays: while a learning runs, the audio thread describes every hit the finder
// marks, whatever "Match" is, and passes the descriptions on without allocating; the learning ends
// when its time of processing is used up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/support/CountedAllocations.h"
#include "tests/support/SnareTrack.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

using namespace snare_track;

struct Played {
    std::vector<std::int64_t> hits;  // the onset of each hit
    long allocations = 0;            // while the effect processed
};

// The track through the effect in blocks of 256, a look-ahead of 10 ms and a level under the ghost
// notes, "Hit Note" on: the hits, and what the processing allocated.
Played play(TriggerEffect& effect, const Track& track) {
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(256);
    effect.setParameter(kLookahead, 1.0f);
    effect.setParameter(kTriggerLevel, 0.02f);
    effect.setParameter(kHitNote, 37.0f / 128.0f);
    effect.activate();
    Played played;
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
        allocations = 0;
        counting = true;
        effect.process(block);
        counting = false;
        played.allocations += allocations.load();
        for (int32 k = 0; k < out.count; ++k)
            if (sent[k].bytes[0] == 0x90) played.hits.push_back(static_cast<std::int64_t>(start) + sent[k].frame - effect.latency());
    }
    return played;
}

StrokeModel learnFromOnsets(const Track& track) {
    StrokeLearner learner;
    learner.addTrack(track.audio.data(), std::ssize(track.audio), 44100.0f, track.onsets);
    StrokeModel model;
    EXPECT_TRUE(learner.learn(model));
    return model;
}

}  // namespace

// Every hit the finder marks is described once, with "Match" off and with it on (which lets the
// bleed through no longer), and only those of the learning's time; the
// processing allocates nothing meanwhile. What the strokes teach tells the drum from its bleed.
TEST(Learning, TheAudioThreadDescribesEveryMarkedStrokeOfItsTime) {
    const Track track = makeTrack(44100.0);
    TriggerEffect plain;
    const Played all = play(plain, track);
    ASSERT_GE(all.hits.size(), 16u);
    const auto firstBar = static_cast<size_t>(
        std::count_if(all.hits.begin(), all.hits.end(), [](std::int64_t onset) { return onset < 2 * 44100; }));
    ASSERT_LT(firstBar, all.hits.size());

    struct Case {
        const char* what;
        float match;
        float seconds;  // of learning
        size_t strokes;
    };
    const Case cases[] = {{"match off", 0.0f, 60.0f, all.hits.size()},
                          {"match on", 0.5f, 60.0f, all.hits.size()},
                          {"two seconds", 0.0f, 2.0f, firstBar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriggerEffect effect;
        effect.setParameter(kMatch, c.match);
        effect.setStrokeModel(learnFromOnsets(track));
        effect.startLearning(c.seconds);
        const Played played = play(effect, track);
        if (COUNT_ALLOCATIONS) {
            EXPECT_EQ(played.allocations, 0);
        }
        if (c.match > 0.0f) {
            EXPECT_LT(played.hits.size(), all.hits.size());
        }
        EXPECT_EQ(effect.learningLeft() > 0.0f, c.seconds > 10.0f);

        StrokeLearner learner;
        StrokeQueue::Stroke stroke;
        while (effect.learnedStrokes.pop(stroke)) learner.add(stroke.features, stroke.strength);
        EXPECT_EQ(learner.count(), c.strokes);
        EXPECT_EQ(effect.learnedStrokes.droppedCount(), 0u);
        StrokeModel model;
        ASSERT_TRUE(learner.learn(model));

        // The model learned from the hits takes no bleed for the drum.
        TriggerEffect judged;
        judged.setParameter(kMatch, 0.5f);
        judged.setStrokeModel(model);
        for (std::int64_t hit : play(judged, track).hits) {
            size_t nearest = 0;
            for (size_t i = 1; i < track.onsets.size(); ++i)
                if (std::llabs(track.onsets[i] - hit) < std::llabs(track.onsets[nearest] - hit)) nearest = i;
            EXPECT_EQ(track.sources[nearest], Source::Snare) << "a hit on the " << nameOf(track.sources[nearest]) << " at " << hit;
        }
    }
}
