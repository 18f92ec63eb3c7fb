// The sample voices on hand-filled slots: sample choice by multi mode and velocity zone, reading with
// interpolation, gliding and the release fade.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "trigger/engine/SampleVoice.h"
#include "trigger/samples/SampleSlot.h"

namespace {

// The caller takes over the array, which comes from new[]. The trailing () zeroes it, and the
// guards depend on that because the loop writes only indices 1 to size(). Frame k therefore sits
// at index k + 1.
float* channel(const std::vector<float>& frames) {
    // One leading and three trailing guard zeros around the frames.
    float* data = new float[frames.size() + 4]();
    for (size_t i = 0; i < frames.size(); ++i) data[i + 1] = frames[i];
    return data;
}

// An empty right makes a mono slot: only channelData[0] is set after the clear. frameCount is
// taken from left alone, so a right channel must be at least as long.
void fill(SampleSlot& slot, const std::vector<float>& left, const std::vector<float>& right = {}) {
    slot.clear();
    slot.channelData[0] = channel(left);
    if (!right.empty()) slot.channelData[1] = channel(right);
    slot.frameCount = static_cast<int32>(left.size());
}

struct Frame {
    float left = 0, right = 0;
};

class Voices : public ::testing::Test {
protected:
    // The voice is built on these two arrays, so they are declared before it. Split j is the
    // velocity boundary between slot j, the harder side, and slot j + 1, which is why eight splits
    // serve nine slots.
    SampleSlot slots[9];
    float splits[8] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    SampleVoice voice{slots, splits};

    // Slot j holds a constant 10^j on every frame, so a sum of played slots shows which sounded.
    void constantSlots(int count, int frames = 64) {
        // The digits of a sum name the slots: 110 means slots 1 and 2 without slot 0. A float
        // holds such sums exactly for up to eight slots, since 11111111 is below 2^24.
        for (int j = 0; j < count; ++j) fill(slots[j], std::vector<float>(frames, std::pow(10.0f, j)));
    }
    // Each call starts from a zeroed pair, so what comes back is one frame's output and not a
    // running sum over earlier frames.
    Frame render() {
        Frame f;
        voice.render(f.left, f.right);
        return f;
    }
    Frame renderRelease() {
        Frame f;
        voice.renderRelease(f.left, f.right);
        return f;
    }
};

TEST_F(Voices, OneLoadedSamplePlaysSlotZeroInEveryMode) {
    constantSlots(1);
    fill(slots[3], std::vector<float>(64, 1000.0f));  // a stale slot beyond the count must stay silent
    for (int mode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        voice.manualIndex = 0;
        // The arguments are level, rate, velocity, number of loaded samples, mode and loop. A
        // velocity of 0.7 and a manual index of 0 both lead to slot 0, and the exact 1 also shows
        // that no mode scales a lone sample.
        voice.start(1.0f, 1.0f, 0.7f, 1, mode, false);
        EXPECT_EQ(render().left, 1.0f);
    }
}

TEST_F(Voices, SequencePlaysInTurnAndRestartsOnReset) {
    constantSlots(3);
    std::vector<float> heard;
    // Four starts on three slots show the wrap from the last slot back to slot 0.
    for (int i = 0; i < 4; ++i) {
        voice.start(1.0f, 1.0f, 0.5f, 3, kModeSequence, false);
        heard.push_back(render().left);
    }
    EXPECT_EQ(heard, (std::vector<float>{1, 10, 100, 1}));
    // The fourth start played slot 0, so without the reset the next one would play slot 1 and give
    // 10.
    voice.reset();
    voice.start(1.0f, 1.0f, 0.5f, 3, kModeSequence, false);
    EXPECT_EQ(render().left, 1.0f);
    // The comma expression resets first and then asks, so a voice that has just been playing must
    // be idle straight after reset().
    EXPECT_FALSE((voice.reset(), voice.isPlaying()));
}

TEST_F(Voices, RandomStaysInRangeAndRepeatsAfterReset) {
    constantSlots(3);
    auto draw = [&] {
        std::vector<int> order;
        for (int i = 0; i < 200; ++i) {
            voice.start(1.0f, 1.0f, 0.5f, 3, kModeRandom, false);
            order.push_back(voice.slotIndex);
        }
        return order;
    };
    const std::vector<int> first = draw();
    for (int index : first) ASSERT_TRUE(index >= 0 && index < 3);
    // An even spread would give about 67 draws per slot. The bound of 40 is loose, and because the
    // order repeats after a reset the outcome does not change from run to run.
    for (int j = 0; j < 3; ++j) EXPECT_GT(std::count(first.begin(), first.end(), j), 40) << j;
    voice.reset();
    EXPECT_EQ(draw(), first);
    SampleVoice other(slots, splits);  // another instance draws the same order
    std::vector<int> again;
    for (int i = 0; i < 200; ++i) {
        other.start(1.0f, 1.0f, 0.5f, 3, kModeRandom, false);
        again.push_back(other.slotIndex);
    }
    EXPECT_EQ(again, first);
}

TEST_F(Voices, DynamicCrossfadesBetweenNeighbouringZones) {
    // Slot 0 sounds on the left only, slot 1 on the right only, so each channel carries one gain.
    fill(slots[0], std::vector<float>(64, 1.0f), std::vector<float>(64, 0.0f));
    fill(slots[1], std::vector<float>(64, 0.0f), std::vector<float>(64, 1.0f));
    const struct {
        float velocity, gain0, gain1;
    } cases[] = {
        {0.9f, 1.0f, 0.0f},                               // w = 8: the zone's own sample alone
        {0.52f, std::sqrt(0.7f), std::sqrt(0.3f)},        // w = 0.4
        {0.5f, std::sqrt(0.5f), std::sqrt(0.5f)},         // on the boundary
        {0.1f, 1.0f * 0.0f, 1.0f},                        // deep in the soft zone
    };
    // With the split at 0.5 and this factor, w in the table is the distance from the split times
    // 20, so 0.52 gives 0.4. The gains are sqrt((1 + w) / 2) and sqrt((1 - w) / 2), here sqrt(0.7)
    // and sqrt(0.3), with w held within -1 and 1. Their squares add up to 1, which keeps the power
    // constant through the fade.
    voice.crossfadeFactor = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.velocity);
        voice.start(1.0f, 1.0f, c.velocity, 2, kModeDynamic, false);
        const Frame f = render();
        EXPECT_NEAR(f.left, c.gain0, 1e-5);
        EXPECT_NEAR(f.right, c.gain1, 1e-5);
    }
}

TEST_F(Voices, SplitsAtExactlyOneOrZeroPlayTheOuterZoneAlone) {
    fill(slots[0], std::vector<float>(64, 1.0f), std::vector<float>(64, 0.0f));
    fill(slots[1], std::vector<float>(64, 0.0f), std::vector<float>(64, 1.0f));
    const struct {
        float split, velocity, gain0, gain1;
    } cases[] = {
        {1.0f, 1.5f, 1.0f, 0.0f},  // above a top zone of no width (a note and a click together)
        {0.0f, 0.0f, 0.0f, 1.0f},  // a hit exactly at the level, with a bottom zone of no width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.split);
        // The split changes after the voice was built, so the voice has to read the fixture's
        // array itself and not a copy made at construction.
        splits[0] = c.split;
        for (int mode : {kModeDynamic, kModeDynastack}) {
            voice.start(1.0f, 1.0f, c.velocity, 2, mode, false);
            const Frame f = render();
            // The comparison is exact, and a NaN equals nothing, so a zone of no width that led to
            // a division of zero by zero would fail here.
            EXPECT_EQ(f.left, c.gain0) << mode;
            // When zone 0 plays, dynastack adds the softer slot 1 at full level, so the right
            // channel is 1 where plain dynamic gives 0. In the second case slot 1 is the zone's
            // own sample and both modes agree.
            EXPECT_EQ(f.right, mode == kModeDynastack && c.gain0 == 1.0f ? 1.0f : c.gain1) << mode;
        }
    }
}

TEST_F(Voices, DynastackAddsEverySofterSample) {
    constantSlots(3);
    splits[0] = 2.0f / 3.0f;
    splits[1] = 1.0f / 3.0f;
    // Zone 1 reaches from 1/3 to 2/3. It plays slot 1 and the softer slot 2, 10 + 100, and at its
    // middle nothing of slot 0 may leak in.
    voice.start(1.0f, 1.0f, 0.5f, 3, kModeDynastack, false);  // middle of zone 1
    EXPECT_NEAR(render().left, 110.0f, 1e-3);
    voice.start(1.0f, 1.0f, 0.9f, 3, kModeDynastack, false);  // zone 0
    EXPECT_NEAR(render().left, 111.0f, 1e-3);
    // The velocity is again 0.5, which gave 110 above; stack ignores the zones and adds slot 0 as
    // well.
    voice.start(1.0f, 1.0f, 0.5f, 3, kModeStack, false);
    EXPECT_NEAR(render().left, 111.0f, 1e-3);
}

TEST_F(Voices, FourPointInterpolationReproducesACubic) {
    // Four points fix a cubic, so a four-point reading has no error beyond rounding. Linear
    // reading would miss by up to about 0.02 near frame 30, far outside the tolerance of 1e-5.
    auto cubic = [](double x) { return 0.001 * (x * x * x - 6 * x * x + 5 * x) + 0.1; };
    std::vector<float> frames;
    for (int k = 0; k < 32; ++k) frames.push_back(static_cast<float>(cubic(k)));
    fill(slots[0], frames);
    slots[0].rateRatio = 1.0f;
    // The rate of 0.25 is exact in binary, so the position gathers no rounding error and every
    // fourth output falls exactly on a frame.
    voice.start(1.0f, 0.25f, 0.5f, 1, kModeSequence, false);
    // Every fourth output is a frame itself; those between lie on the cubic (away from the ends,
    // where the guard zeros take part).
    for (int i = 0; i < 40; ++i) {
        const double p = i * 0.25;
        const Frame f = render();
        // A reading at p uses the frames from one before to two after its whole part. From p = 1
        // the first of them is frame 0, and at 29.75 the last is frame 31, so no guard zero is
        // involved.
        if (p >= 1.0 && p < 30.0) {
            ASSERT_NEAR(f.left, cubic(p), 1e-5) << p;
        }
        if (i % 4 == 0) {
            ASSERT_EQ(f.left, frames[i / 4]) << p;
        }
    }
}

TEST_F(Voices, LoopingWrapsAndTheExactEndIsSilent) {
    fill(slots[0], {1.0f, 2.0f, 3.0f, 4.0f});
    voice.start(1.0f, 1.0f, 0.5f, 1, kModeSequence, true);
    std::vector<float> heard;
    // The fifth output sits on index 4 and is silent. The sixth is at index 5, past the end, and
    // wraps to 5 - 4 = 1, so frame 0 with its value 1 is heard only in the first round.
    for (int i = 0; i < 10; ++i) heard.push_back(render().left);
    // Frame index 4 is exactly the end, which the loop does not wrap.
    EXPECT_EQ(heard, (std::vector<float>{1, 2, 3, 4, 0, 2, 3, 4, 0, 2}));

    voice.start(1.0f, 1.0f, 0.5f, 1, kModeSequence, false);
    heard.clear();
    for (int i = 0; i < 6; ++i) heard.push_back(render().left);
    EXPECT_EQ(heard, (std::vector<float>{1, 2, 3, 4, 0, 0}));
    EXPECT_TRUE(voice.isPlaying()) << "a voice past its end keeps counting";
}

TEST_F(Voices, ALongLoopStaysCorrectFarIntoIt) {
    fill(slots[0], {1.0f, 2.0f, 3.0f});
    voice.start(1.0f, 1.0f, 0.5f, 1, kModeSequence, true);
    // The first 1.0 is the leading guard: positions index the stored array, where frame 0 is at 1.
    // Taking it off leaves 30000001, which modulo 3 is frame 1 with the value 2.
    voice.position = 1.0 + 3.0 * 1e7 + 1.0;  // ten million rounds in, at frame 1
    EXPECT_EQ(render().left, 2.0f);
}

TEST_F(Voices, PanMatrixForMonoAndStereo) {
    fill(slots[0], std::vector<float>(8, 1.0f));
    fill(slots[1], std::vector<float>(8, 1.0f), std::vector<float>(8, 0.5f));
    // Gain 2 and start level 0.5 cancel, so the expected outputs are plain sums of these factors.
    // A mono slot feeds its one channel to both inputs, giving 0.8 + 0.1 on the left and 0.2 + 0.6
    // on the right.
    for (SampleSlot* s : {&slots[0], &slots[1]}) {
        s->leftToLeft = 0.8f, s->rightToLeft = 0.1f, s->leftToRight = 0.2f, s->rightToRight = 0.6f;
        s->gain = 2.0f;
    }
    voice.manualIndex = 0;
    voice.start(0.5f, 1.0f, 0.5f, 2, kModeManual, false);
    Frame f = render();
    EXPECT_FLOAT_EQ(f.left, 0.9f);  // (0.8 + 0.1) * 1 * 2 * 0.5
    EXPECT_FLOAT_EQ(f.right, 0.8f);
    voice.manualIndex = 1;
    voice.start(0.5f, 1.0f, 0.5f, 2, kModeManual, false);
    f = render();
    // The right channel holds 0.5, so its share of the left output is 0.1 * 0.5 and of the right
    // output 0.6 * 0.5.
    EXPECT_FLOAT_EQ(f.left, 0.8f + 0.05f);
    EXPECT_FLOAT_EQ(f.right, 0.2f + 0.3f);
}

TEST_F(Voices, GlideFollowsTheTargetsAndSettlesWithoutDenormals) {
    constantSlots(1, 100000);
    voice.smoothCoeff = 0.5f;
    voice.start(1.0f, 1.0f, 1.0f, 1, kModeSequence, false);
    // The targets are level, rate and velocity. Each frame keeps smoothCoeff of the remaining
    // distance, and the step comes before the output, so the first frame is already at 0.5.
    voice.retarget(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(render().left, 0.5f);
    EXPECT_EQ(render().left, 0.25f);
    for (int i = 0; i < 5000; ++i) {
        render();
        // Plain halving from 1 would drop below 2^-126, the smallest normal float, at the 127th
        // frame, well within these 5000. The glide therefore has to jump to its target before
        // that, because arithmetic on subnormals can be very slow.
        ASSERT_NE(std::fpclassify(voice.level), FP_SUBNORMAL);
        ASSERT_NE(std::fpclassify(voice.velocity), FP_SUBNORMAL);
    }
    EXPECT_EQ(voice.level, 0.0f);
}

TEST_F(Voices, TakeOverCopiesTheSoundOnce) {
    constantSlots(2);
    SampleVoice release(slots, splits);
    voice.start(0.7f, 1.0f, 0.9f, 2, kModeSequence, false);
    // One frame moves the position off its start, so the comparison below can tell a copied
    // position from a freshly started one.
    render();
    release.takeOver(voice);
    EXPECT_EQ(release.position, voice.position);
    EXPECT_EQ(release.level, 0.7f);
    release.position = 5.0;  // moved on; a second take-over of the same sound must not rewind it
    release.takeOver(voice);
    EXPECT_EQ(release.position, 5.0);

    voice.manualIndex = 1;
    // A new start is a new sound, so the next takeOver copies again. An audition plays at level 1
    // and rate 1 whatever it is given, here 0.3 and 0.6.
    voice.start(0.3f, 0.6f, 0.2f, 2, kModeAudition, false);
    release.takeOver(voice);
    EXPECT_EQ(release.level, 1.0f);
    EXPECT_EQ(release.rate, 1.0f);
}

TEST_F(Voices, ReleaseHalvesEverySmoothingTimeAndThenFallsIdle) {
    constantSlots(1, 100000);
    const int n = 10;
    // The coefficient is the tenth root of one half, so ten frames of fading halve the level. The
    // first frame is already faded once, which puts the halves at out[n - 1] and out[2 * n - 1].
    voice.smoothCoeff = static_cast<float>(std::pow(0.5, 1.0 / n));
    voice.start(1.0f, 1.0f, 0.5f, 1, kModeSequence, false);
    std::vector<float> out;
    while (voice.isPlaying() && out.size() < 1000) out.push_back(renderRelease().left);
    EXPECT_NEAR(out[n - 1], 0.5f, 1e-5);
    EXPECT_NEAR(out[2 * n - 1], 0.25f, 1e-5);
    // 0.5^(k/10) drops under 0.0001 at k = 133; that frame is already silent.
    EXPECT_EQ(out.size(), 133u);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_GT(out[out.size() - 2], 0.0f);
}

TEST_F(Voices, AnAuditionTakenOverPlaysAtUnityUntilItsFadeEnds) {
    constantSlots(2, 100000);
    SampleVoice release(slots, splits);
    // The fade runs on the release voice's own coefficient, set before the take-over; the 14
    // frames counted below rely on takeOver leaving it alone.
    release.smoothCoeff = 0.5f;
    voice.manualIndex = 1;
    voice.start(1.0f, 1.0f, 1.0f, 2, kModeAudition, false);
    release.takeOver(voice);
    int frames = 0;
    Frame f;
    while (release.isPlaying()) {
        f = Frame{};
        release.renderRelease(f.left, f.right);
        // The frame in which the fade ends is left out, because the voice goes idle during it.
        // Until then the output stays at slot 1's full 10 although the fade is running underneath.
        if (release.isPlaying()) {
            EXPECT_EQ(f.left, 10.0f);
        }
        ++frames;
    }
    EXPECT_EQ(frames, 14);  // 0.5^14 < 0.0001
}

TEST_F(Voices, NothingLoadedStartsNothing) {
    voice.start(1.0f, 1.0f, 1.0f, 0, kModeDynamic, false);
    EXPECT_FALSE(voice.isPlaying());
}

}  // namespace

// render() and renderRelease() called once per frame serve as the reference for renderRun(), which
// does many frames in one call. Two voices with the same settings must agree exactly in output, in
// number of frames played and in the state they end with.
TEST_F(Voices, ARunRendersExactlyWhatFrameByFrameRenderingGives) {
    // Random slots with a pan each: stereo and mono side by side at the host's rate, so that every
    // pairing of whole-frame layers occurs, or each at a rate of its own, read with interpolation.
    // They end inside the render, and the voice plays on past them.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const bool stereo[6] = {true, true, false, false, true, false};
    auto load = [&](bool ownRates) {
        for (int j = 0; j < 6; ++j) {
            std::vector<float> left(300 + 100 * j), right(300 + 100 * j);
            for (float& x : left) x = uniform(random);
            for (float& x : right) x = uniform(random);
            fill(slots[j], left, stereo[j] ? right : std::vector<float>{});
            // The ratios become 0.75, 1, 1, 1.5, 1.75 and 2. Slot 2 is held at 1 like slot 1, so
            // at voice rate 1 a stereo and a mono slot are still read by whole frames beside
            // interpolated ones.
            slots[j].rateRatio = ownRates && j != 2 ? 0.75f + 0.25f * j : 1.0f;
            slots[j].setPan(0.2f * j);
        }
    };
    // How the voice moves after its start: its velocity glides through every zone, or only its level
    // glides, or nothing.
    enum Glide { kThroughZones, kLevelOnly, kSettled };
    // Six samples need five splits. The tangled set does not fall steadily, so some zones have
    // their lower bound above their upper one, and both ways of rendering must still treat them
    // alike.
    const float descending[5] = {0.8f, 0.6f, 0.4f, 0.3f, 0.1f}, tangled[5] = {0.8f, 0.3f, 0.6f, 0.1f, 0.4f};
    for (bool ownRates : {false, true}) {
        load(ownRates);
        for (const float* s : {descending, tangled}) {
            std::copy(s, s + 5, splits);
            for (Glide glide : {kThroughZones, kLevelOnly, kSettled}) {
                for (float crossfade : {1.0f, 10.0f}) {  // wide, and nearly none
                    // 7 and 9 lie outside the range of modes 0 to 5, so the two paths must also
                    // agree on a mode value they do not know.
                    for (int mode : {0, 1, 2, 3, 4, 5, 7, 9}) {
                        for (float rate : {1.3f, 1.0f}) {
                            for (bool loop : {false, true}) {
                                for (bool release : {false, true}) {
                                    SCOPED_TRACE(::testing::Message()
                                                 << "mode " << mode << " rate " << rate << " crossfade " << crossfade
                                                 << " glide " << glide << (ownRates ? " own rates" : "")
                                                 << (s == tangled ? " tangled" : "") << (loop ? " looping" : "")
                                                 << (release ? " release" : ""));
                                    // Both voices are new in each round, so sequence and random
                                    // choose the same slots in both; a reused one would have moved
                                    // on in its order.
                                    SampleVoice a{slots, splits}, b{slots, splits};
                                    for (SampleVoice* v : {&a, &b}) {
                                        // At 0.97 a glide halves its distance about every 23
                                        // frames and a release fade ends after some 300, so voices
                                        // also fall idle in the middle of a run.
                                        v->smoothCoeff = 0.97f;
                                        v->crossfadeFactor = crossfade;
                                        v->manualIndex = 4;
                                        v->start(0.8f, rate, 0.9f, 6, mode, loop);
                                        // The velocity goes from 0.9 to 0.05 and so crosses all
                                        // five splits. A start rate of 1 keeps 1 as its target, so
                                        // whole-frame reading lasts through the glide, while 1.3
                                        // moves to 0.6.
                                        if (glide == kThroughZones)
                                            v->retarget(0.3f, rate == 1.0f ? 1.0f : 0.6f, 0.05f);
                                        else if (glide == kLevelOnly)
                                            v->retarget(0.3f, rate, 0.9f);
                                    }
                                    constexpr int kFrames = 3000;
                                    std::vector<float> leftA(kFrames, 0.0f), rightA(kFrames, 0.0f);
                                    std::vector<float> leftB(kFrames, 0.0f), rightB(kFrames, 0.0f);
                                    int playing = 0;
                                    for (int i = 0; i < kFrames; ++i) {
                                        // Asked before rendering, so the frame in which a release
                                        // ends still counts as played, which is how renderRun()
                                        // has to count too.
                                        if (a.isPlaying()) ++playing;
                                        if (release)
                                            a.renderRelease(leftA[i], rightA[i]);
                                        else
                                            a.render(leftA[i], rightA[i]);
                                    }
                                    // Runs of many lengths, so that their ends fall everywhere.
                                    int done = 0, played = 0;
                                    // The lengths go 1, 3, 9, 27, 81, 243, 220, 151 and so on. 509
                                    // is prime, so the remainder never becomes 0, which would stop
                                    // the loop from advancing.
                                    for (int piece = 1; done < kFrames; piece = piece * 3 % 509) {
                                        const int n = std::min(piece, kFrames - done);
                                        const int p =
                                            b.renderRun(leftB.data() + done, rightB.data() + done, n, release);
                                        // Runs after the voice has gone idle return 0 and must not
                                        // move the end that was found.
                                        if (p > 0) played = done + p;
                                        done += n;
                                    }
                                    ASSERT_EQ(played, playing);
                                    // The comparison allows no tolerance, so a faster path in
                                    // renderRun() has to round exactly as the single-frame code
                                    // does, down to the order of its additions.
                                    ASSERT_EQ(leftB, leftA);
                                    ASSERT_EQ(rightB, rightA);
                                    // Equal output is not enough: the next call goes on from this
                                    // state, so a difference here would be heard only later.
                                    ASSERT_EQ(b.position, a.position);
                                    ASSERT_EQ(b.level, a.level);
                                    ASSERT_EQ(b.velocity, a.velocity);
                                    ASSERT_EQ(b.rate, a.rate);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
