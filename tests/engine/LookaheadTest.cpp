// "Lookahead" and "Retrigger" through the plug-in file: the latency the host is told, the dry sound,
// MIDI and hits a latency later, each hit started at its onset with the velocity of its peak in the
// window, and a new hit where the detector rises again after a dip within the hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/DrumletRig.h"

using namespace rig;

namespace {

constexpr int kLatency44k = 221;  // 5 ms at 44.1 kHz, rounded

// The detector filters are off at the defaults, and a mono input feeds both channels alike, so the
// detector's amplitude is the input's magnitude.
std::vector<float> ramp(int length, int at, int rise, float top, int lasting) {
    std::vector<float> v(length, 0.0f);
    for (int k = 0; k < rise + lasting && at + k < length; ++k)
        v[at + k] = k < rise ? top * static_cast<float>(k + 1) / static_cast<float>(rise) : top;
    return v;
}

int firstAtOrAbove(const std::vector<float>& v, float level) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] >= level) return static_cast<int>(i);
    return -1;
}

// The frames exactly, the levels as the voice's level arithmetic rounds them.
void expectHits(const std::vector<std::pair<int, float>>& got, const std::vector<std::pair<int, float>>& wanted) {
    ASSERT_EQ(framesOf(got), framesOf(wanted));
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k].second, wanted[k].second, 1e-6f) << got[k].first;
}

}  // namespace

TEST(Lookahead, TheHostIsToldTheLatencyAndItsChanges) {
    auto plugin = loadPlugin(DRUMLET2_PATH);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->latency(), 0);
    const int before = plugin->ioChanges;
    plugin->setParam(kLookahead, 0.5f);
    EXPECT_EQ(plugin->latency(), kLatency44k);
    EXPECT_EQ(plugin->ioChanges, before + 1);
    plugin->setParam(kLookahead, 0.5f);  // no change, no call
    EXPECT_EQ(plugin->ioChanges, before + 1);
    plugin->setParam(kLookahead, 1.0f);
    EXPECT_EQ(plugin->latency(), 441);
    EXPECT_EQ(plugin->paramDisplay(kLookahead), "10.0");
    plugin->suspend();
    plugin->setSampleRate(96000.0f);
    plugin->resume();
    EXPECT_EQ(plugin->latency(), 960);
    plugin->setParam(kLookahead, 0.0f);
    EXPECT_EQ(plugin->latency(), 0);
    EXPECT_EQ(plugin->ioChanges, before + 4);
    // "Retrigger" alone adds no latency.
    plugin->setParam(kRetrigger, 0.5f);
    EXPECT_EQ(plugin->latency(), 0);
}

TEST(Lookahead, TheHostIsToldTheDelayItGetsAtEveryRate) {
    // A host that changes the rate while it processes, or between suspend and resume: the delay of
    // an impulse in the dry sound, after any fade has ended, is the latency reported, which is the
    // look-ahead at the new rate.
    auto measuredDelay = [](Drumlet& drumlet) {
        std::vector<float> in(8192, 0.0f);
        in[4096] = 1.0f;
        const std::vector<float> out = drumlet.render(in).left;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] == 1.0f) return static_cast<int>(i) - 4096;
        return -1;
    };
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (const float lookahead : {0.5f, 1.0f}) {
            for (const bool whileProcessing : {true, false}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << 10.0f * lookahead << " ms"
                                                << (whileProcessing ? ", while processing" : ", while suspended"));
                Drumlet drumlet({impulse()}, {{kLookahead, lookahead}, {kDryLevel, 0.5f}, {kWetLevel, 0.0f}});
                ASSERT_TRUE(drumlet);
                drumlet.render(std::vector<float>(2048, 0.1f));
                if (!whileProcessing) drumlet.host().suspend();
                drumlet.host().setSampleRate(rate);
                if (!whileProcessing) drumlet.host().resume();
                const int expected = static_cast<int>(std::lround(rate * lookahead * 10.0f / 1000.0f));
                EXPECT_EQ(drumlet.host().latency(), expected);
                EXPECT_EQ(measuredDelay(drumlet), expected);
                // and so it stays through suspend and resume
                drumlet.host().suspend();
                drumlet.host().resume();
                EXPECT_EQ(drumlet.host().latency(), expected);
                EXPECT_EQ(measuredDelay(drumlet), expected);
            }
        }
    }
}

TEST(Lookahead, TheDrySoundAndMidiComeALatencyLater) {
    Drumlet drumlet({impulse()}, {{kLookahead, 0.5f}, {kDryLevel, 0.5f}, {kTriggerLevel, 1.0f}});
    ASSERT_TRUE(drumlet);
    std::vector<float> in(3000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.1f * std::sin(0.05f * static_cast<float>(i));
    for (int block : {512, 64}) {
        SCOPED_TRACE(block);
        drumlet.host().suspend();
        drumlet.host().resume();
        const Output out = drumlet.render(in, {}, block, {{midi(10, 0x90, 36, 127)}});
        for (size_t i = 0; i < in.size(); ++i) {
            const float dry = i >= kLatency44k ? in[i - kLatency44k] : 0.0f;
            const float wet = i == 10 + kLatency44k ? 1.0f : 0.0f;
            ASSERT_EQ(out.left[i], dry + wet) << i;
        }
    }
}

TEST(Lookahead, AChangeWhilePlayingFadesTheDrySoundToItsNewDelay) {
    Drumlet drumlet({impulse()}, {{kLookahead, 0.5f}, {kDryLevel, 0.5f}, {kTriggerLevel, 1.0f}});
    ASSERT_TRUE(drumlet);
    std::vector<float> in(4 * 4096);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * std::sin(0.0142f * static_cast<float>(i));  // 100 Hz
    std::vector<float> out;
    const float lookaheads[] = {0.5f, 0.25f, 1.0f, 0.0f};
    for (int k = 0; k < 4; ++k) {
        drumlet.host().setParam(kLookahead, lookaheads[k]);
        const std::vector<float> piece = drumlet.render({in.begin() + 4096 * k, in.begin() + 4096 * (k + 1)}).left;
        out.insert(out.end(), piece.begin(), piece.end());
    }
    // The sine moves by at most 0.0071 a sample; a jump of the delay would move it by up to 1.
    float steepest = 0.0f;
    for (size_t i = kLatency44k + 1; i < out.size(); ++i) steepest = std::max(steepest, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(steepest, 0.015f);
    // Once faded, the sound lies exactly at the new delay (here none: "Retrigger" is off too).
    EXPECT_EQ(out.back(), in.back());
}

TEST(Lookahead, EveryChangeOfTheDelayFadesFromWhatWasPlaying) {
    // The largest step from one sample to the next, beyond the input's own, while the look-ahead
    // changes as the cases say, in blocks of 64: a jump of the delay or a stretch of silence would
    // show as a step of up to the input's height.
    const int frames = 64 * 600;
    std::vector<float> dc(frames, 0.5f), sine(frames);
    for (int i = 0; i < frames; ++i) sine[i] = 0.5f * std::sin(0.0142f * static_cast<float>(i));  // 100 Hz
    auto steepest = [](const std::vector<float>& v, int from) {
        float most = 0.0f;
        for (size_t i = static_cast<size_t>(from) + 1; i < v.size(); ++i) most = std::max(most, std::fabs(v[i] - v[i - 1]));
        return most;
    };
    struct Case {
        const char* what;
        const std::vector<float>& in;
        std::vector<float> lookaheads;  // one per block in turn, from block 100 on
        float most;                     // the steepest step allowed
    } cases[] = {
        // Off to 5 ms on a steady input: it stays as it was.
        {"turned on", dc, {0.5f}, 1e-6f},
        {"turned on and off every block", dc, {0.5f, 0.0f}, 1e-6f},
        // Changed every block, before each 5 ms fade can end: no fade starts over from a sound that
        // is not playing. The sine moves by at most 0.0071 a sample.
        {"changed every block", sine, {0.1f, 0.9f, 0.4f, 1.0f, 0.0f, 0.7f}, 0.015f},
        {"turned on and off every block", sine, {1.0f, 0.0f}, 0.015f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drumlet drumlet({impulse()}, {{kDryLevel, 0.5f}, {kWetLevel, 0.0f}});
        ASSERT_TRUE(drumlet);
        std::vector<float> out;
        for (int block = 0; block < frames / 64; ++block) {
            if (block >= 100) drumlet.host().setParam(kLookahead, c.lookaheads[static_cast<size_t>(block) % c.lookaheads.size()]);
            const std::vector<float> piece = drumlet.render({c.in.begin() + 64 * block, c.in.begin() + 64 * (block + 1)}, {}, 64).left;
            out.insert(out.end(), piece.begin(), piece.end());
        }
        EXPECT_LE(steepest(out, 1), c.most);
    }
}

TEST(Lookahead, TurnedOnAgainItPlaysNothingOfWhatCameBefore) {
    Drumlet drumlet({impulse()}, {{kLookahead, 0.5f}, {kDryLevel, 0.5f}, {kTriggerLevel, 1.0f}});
    ASSERT_TRUE(drumlet);
    const std::vector<float> in(1024, 0.25f), quiet(1024, 0.0f);
    drumlet.render(in);
    drumlet.host().setParam(kLookahead, 0.0f);
    drumlet.render(quiet);
    drumlet.host().setParam(kLookahead, 0.5f);
    const Output out = drumlet.render(quiet);
    EXPECT_EQ(hitsOf(out.left), (std::vector<std::pair<int, float>>{}));
}

TEST(Lookahead, AMidiFloodThatFillsTheDelayEndsAsItsMessagesLeftIt) {
    // A note held through a flood of other notes and bends, 339 events a block, then let go at the end
    // of the fourth block: the 10 ms delay holds 1,024 events and none is due yet, so the last block's
    // do not fit. What a flood keeps: its first hit, in time, and every release, so that the note-off
    // it ends with ends the sound a latency later.
    constexpr int kBlock = 64, kLatency = 441;
    Drumlet drumlet({constant(0.5f, 200000)}, {{kLookahead, 1.0f}, {kPlayMode, kFadesOut}, {kTriggerLevel, 1.0f}});
    ASSERT_TRUE(drumlet);
    std::vector<std::vector<VstMidiEvent>> events(4);
    events[0].push_back(midi(0, 0x90, 36, 100));
    for (auto& block : events)
        for (int k = 0; k < 113; ++k) {
            block.push_back(midi(k % kBlock, 0x90, 40, 100));  // a release and a hit, while 36 is held
            block.push_back(midi(k % kBlock, 0xE0, 0, 80));
            block.push_back(midi(k % kBlock, 0x80, 40, 0));
        }
    events.back().push_back(midi(kBlock - 1, 0x80, 36, 0));
    const int letGo = 4 * kBlock - 1 + kLatency;
    const Output out = drumlet.render(std::vector<float>(44100, 0.0f), {}, kBlock, events);
    EXPECT_EQ(out.left[kLatency - 1], 0.0f);
    EXPECT_NE(out.left[kLatency], 0.0f) << "the first note is played a latency late";
    EXPECT_NE(out.left[letGo - 1], 0.0f) << "held until its note-off";
    // The release voice fades in 10 ms or so; well after that, nothing sounds.
    const auto sounding = std::find_if(out.left.begin() + letGo + 4410, out.left.end(), [](float v) { return v != 0.0f; });
    EXPECT_EQ(sounding, out.left.end()) << "still sounding at frame " << (sounding - out.left.begin());
}

TEST(Lookahead, AHitStartsAtItsOnsetWithTheVelocityOfItsPeak) {
    // A rise over 200 samples to 0.5: the level 0.149 is crossed 60 samples in, the onset (10 % of the
    // peak) lies 20 samples in, and the peak comes within the 5 ms window.
    const std::vector<float> in = ramp(4000, 1000, 200, 0.5f, 1500);
    const int onset = firstAtOrAbove(in, 0.1f * 0.5f);
    const int crossing = firstAtOrAbove(in, 0.149f);
    struct Case {
        const char* what;
        float lookahead;
        std::vector<std::pair<int, float>> hits;
    } cases[] = {
        {"off: at the crossing, at its level", 0.0f, {{crossing, velocityOf(in[static_cast<size_t>(crossing)], 0.149f)}}},
        {"5 ms: at the onset a latency later, at the peak", 0.5f, {{onset + kLatency44k, velocityOf(0.5f, 0.149f)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drumlet drumlet({impulse()}, {{kLookahead, c.lookahead}, {kTriggerLevel, 0.149f}});
        ASSERT_TRUE(drumlet);
        expectHits(hitsOf(drumlet.render(in).left), c.hits);
    }
    // A blip of bleed in the window, under the level and quiet again 2.7 ms before the stroke: the
    // onset is the stroke's own.
    std::vector<float> blipped = in;
    for (int k = 850; k < 880; ++k) blipped[static_cast<size_t>(k)] = 0.1f;
    Drumlet drumlet({impulse()}, {{kLookahead, 0.5f}, {kTriggerLevel, 0.149f}});
    ASSERT_TRUE(drumlet);
    expectHits(hitsOf(drumlet.render(blipped).left), {{onset + kLatency44k, velocityOf(0.5f, 0.149f)}});
}

TEST(Lookahead, AStrokeThatRisesOnPastTheWindowIsFollowedToItsPeak) {
    // A rise over 800 samples (18 ms) to 0.9: the 5 ms window sees only its start. The voice starts
    // at the onset at the level the window saw and rises with the stroke to where it settles without
    // the look-ahead, a latency later.
    const std::vector<float> in = ramp(6000, 1000, 800, 0.9f, 3000);
    Drumlet off({constant(0.5f)}, {{kTriggerLevel, 0.15f}});
    Drumlet on({constant(0.5f)}, {{kLookahead, 0.5f}, {kTriggerLevel, 0.15f}});
    ASSERT_TRUE(off && on);
    const std::vector<float> heard = off.render(in).left, ahead = on.render(in).left;
    const int settled = 1000 + 800 + 200;
    ASSERT_GT(heard[settled], 0.4f);
    const int start = firstAtOrAbove(ahead, 1e-9f);
    EXPECT_LT(ahead[static_cast<size_t>(start)], 0.5f * heard[settled]);
    EXPECT_FLOAT_EQ(ahead[static_cast<size_t>(settled + kLatency44k)], heard[settled]);
}

TEST(Lookahead, OverTheRingingOfTheStrokeBeforeTheOnsetIsWhereTheSignalDepartsFromIt) {
    // A tom's stroke ringing at 100 Hz, still at 0.07 when the next, softer stroke (150 Hz, peak 0.5)
    // comes 120 ms later, after the first hit has ended: the second one's onset, its tenth of a peak,
    // lies deep under the ringing's crests, and is found where the signal parts from the ringing.
    const double rate = 44100.0, pi = 3.141592653589793;
    std::vector<float> first(12000, 0.0f), second(12000, 0.0f);
    for (int k = 0; k + 1000 < 12000; ++k)
        first[static_cast<size_t>(1000 + k)] = static_cast<float>(0.8 * std::sin(2 * pi * 100 * k / rate) * std::exp(-k / (0.05 * rate)));
    const int at = 1000 + static_cast<int>(0.12 * rate);
    for (int k = 0; at + k < 12000; ++k)
        second[static_cast<size_t>(at + k)] =
            static_cast<float>(0.5 * std::min(1.0, k / 88.0) * std::sin(2 * pi * 150 * k / rate) * std::exp(-k / (0.1 * rate)));
    float peak = 0.0f;
    for (float v : second) peak = std::max(peak, std::fabs(v));
    int onset = at;
    while (std::fabs(second[static_cast<size_t>(onset)]) < 0.1f * peak) ++onset;
    std::vector<float> in(12000);
    for (size_t i = 0; i < in.size(); ++i) in[i] = first[i] + second[i];
    Drumlet drumlet({impulse()}, {{kLookahead, 0.5f}, {kTriggerLevel, 0.2f}});
    ASSERT_TRUE(drumlet);
    const auto hits = hitsOf(drumlet.render(in).left);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[1].first, onset + kLatency44k, 4);  // 0.1 ms
}

TEST(Lookahead, AnInvertedInputGivesTheSameHitsAtTheSameStarts) {
    // A low tom ringing at 45 Hz, so that little more than two of its periods fit the stretch before
    // a window that tells a ringing, and a softer stroke over its ring after its hit has ended, at
    // another phase of the ring each time: the input and its inversion (a bottom or outside
    // microphone) find the same hits, each on the same sample.
    const double rate = 44100.0, pi = 3.141592653589793;
    constexpr int kPairs = 8, kApart = 12000;
    std::vector<float> in(kPairs * kApart + 4000, 0.0f);
    const int length = static_cast<int>(in.size());
    for (int pair = 0; pair < kPairs; ++pair) {
        const int first = 1000 + pair * kApart;
        for (int k = 0; first + k < length; ++k)
            in[static_cast<size_t>(first + k)] +=
                static_cast<float>(0.8 * std::sin(2 * pi * 45 * k / rate) * std::exp(-k / (0.05 * rate)));
        const int second = first + static_cast<int>(0.12 * rate) + 61 * pair;
        for (int k = 0; second + k < length; ++k)
            in[static_cast<size_t>(second + k)] += static_cast<float>(
                0.5 * std::min(1.0, k / 88.0) * std::sin(2 * pi * 150 * k / rate) * std::exp(-k / (0.02 * rate)));
    }
    std::vector<float> inverted(in.size());
    for (size_t i = 0; i < in.size(); ++i) inverted[i] = -in[i];
    auto hitsFor = [&](const std::vector<float>& input) {
        Drumlet drumlet({impulse()}, {{kLookahead, 0.5f}, {kTriggerLevel, 0.2f}});
        EXPECT_TRUE(drumlet);
        return framesOf(hitsOf(drumlet.render(input).left));
    };
    const auto hits = hitsFor(in);
    EXPECT_EQ(hits.size(), 2u * kPairs);
    EXPECT_EQ(hitsFor(inverted), hits);
}

TEST(Lookahead, UnderLowBleedTheOnsetIsFoundThroughTheLowCut) {
    // A snare-like burst at 1 kHz over a kick's 60 Hz bleed twice its onset's level, with the low
    // cut at 300 Hz: the onset is the burst's own (10 % of its peak), not where the sum first stands
    // above the bleed.
    std::vector<float> burst(6000, 0.0f), in(6000);
    for (int k = 0; k < 2000; ++k)
        burst[static_cast<size_t>(3000 + k)] = 0.5f * std::min(1.0f, static_cast<float>(k) / 100.0f) *
                                               std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(k) / 44100.0f);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = burst[i] + 0.1f * std::sin(2.0f * 3.14159265f * 60.0f * static_cast<float>(i) / 44100.0f);
    int onset = 0;
    while (std::fabs(burst[static_cast<size_t>(onset)]) < 0.05f) ++onset;
    Drumlet drumlet({impulse()}, {{kLookahead, 0.5f}, {kLowCutFreq, 0.165f}, {kTriggerLevel, 0.1f}});
    ASSERT_TRUE(drumlet);
    const auto hits = hitsOf(drumlet.render(in).left);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].first, onset + kLatency44k, 4);  // 0.1 ms
}

TEST(Retrigger, ANewHitWhereTheDetectorRisesAgainAfterADipWithinTheHold) {
    // A soft stroke, 600 samples of silence, a loud one: all within the hold of 40 ms.
    std::vector<float> flam = ramp(6000, 1000, 1, 0.3f, 400);
    const std::vector<float> main = ramp(6000, 2000, 1, 0.9f, 400);
    for (size_t i = 0; i < flam.size(); ++i) flam[i] += main[i];
    // One stroke that swells by 3 dB and fades: never a second hit.
    std::vector<float> swell = ramp(6000, 1000, 1, 0.5f, 1);
    for (int k = 1; k < 3000; ++k)
        swell[static_cast<size_t>(1000 + k)] =
            0.5f * std::exp(-static_cast<float>(k) / 1500.0f) * (1.0f + 0.4f * std::sin(static_cast<float>(k) / 300.0f));
    // A grace note, its ring at 0.2, and a main stroke that rises slowly past the grace note's top:
    // a new hit where it stands the set 6.75 dB over the ring it rose from.
    std::vector<float> slow(6000, 0.0f);
    for (int k = 1000; k < 3000; ++k) slow[static_cast<size_t>(k)] = k < 1400 ? 0.3f : 0.2f;
    for (int k = 0; k < 2000; ++k) slow[static_cast<size_t>(3000 + k)] = std::min(0.9f, 0.2f + 0.7f * static_cast<float>(k) / 200.0f);
    int risen = 3000;
    while (slow[static_cast<size_t>(risen)] < 0.2f * std::pow(10.0f, 6.75f / 20.0f)) ++risen;
    const float soft = velocityOf(0.3f, 0.15f), loud = velocityOf(0.9f, 0.15f);
    struct Case {
        const char* what;
        const std::vector<float>& in;
        float lookahead, retrigger;
        std::vector<std::pair<int, float>> hits;
    } cases[] = {
        {"off: the main stroke is lost", flam, 0.0f, 0.0f, {{1000, soft}}},
        {"on: the main stroke is a hit", flam, 0.0f, 0.5f, {{1000, soft}, {2000, loud}}},
        {"on with look-ahead", flam, 0.5f, 0.5f, {{1000 + kLatency44k, soft}, {2000 + kLatency44k, loud}}},
        {"a swell is no new hit", swell, 0.0f, 0.5f, {{1000, velocityOf(0.5f, 0.15f)}}},
        {"a slow main stroke past the grace note's top", slow, 0.0f, 0.5f,
         {{1000, soft}, {risen, velocityOf(slow[static_cast<size_t>(risen)], 0.15f)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drumlet drumlet({impulse()}, {{kLookahead, c.lookahead}, {kRetrigger, c.retrigger}, {kTriggerLevel, 0.15f}});
        ASSERT_TRUE(drumlet);
        expectHits(hitsOf(drumlet.render(c.in).left), c.hits);
    }
}

TEST(Retrigger, WithoutLookaheadAStrokeRisesAsWithItOff) {
    // Strokes that rise over 300 samples, with no dip in them: "Retrigger" alone starts no other hit,
    // and each voice follows its stroke's rise as it does with "Retrigger" off, to the same sound.
    std::vector<float> in = ramp(12000, 1000, 300, 0.9f, 1500);
    const std::vector<float> soft = ramp(12000, 6000, 300, 0.4f, 1500);
    for (size_t i = 0; i < in.size(); ++i) in[i] += soft[i];
    Drumlet off({constant(0.5f)}, {{kTriggerLevel, 0.15f}});
    Drumlet on({constant(0.5f)}, {{kRetrigger, 0.5f}, {kTriggerLevel, 0.15f}});
    ASSERT_TRUE(off && on);
    const Output heard = off.render(in);
    ASSERT_GT(*std::max_element(heard.left.begin() + 1400, heard.left.begin() + 2000), 0.4f);  // risen to 0.9
    EXPECT_EQ(on.render(in).left, heard.left);
}

TEST(Retrigger, BehindAHighLowCutTheFlutterOfOneStrokeIsNoNewHit) {
    // A 1 kHz burst whose level drops by 12 dB for 6.8 ms at a time, as a snare's noise flutters,
    // with the low cut at 300 Hz and the retrigger at its most sensitive 3 dB: one hit, not one on
    // each return of the level.
    std::vector<float> in(8000, 0.0f);
    for (int k = 0; k < 3000; ++k)
        in[static_cast<size_t>(2000 + k)] = ((k / 300) % 2 == 0 ? 0.8f : 0.2f) *
                                            std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(k) / 44100.0f);
    for (const float lookahead : {0.0f, 0.5f}) {
        SCOPED_TRACE(lookahead);
        Drumlet drumlet({impulse()},
                        {{kLookahead, lookahead}, {kRetrigger, 0.7f}, {kLowCutFreq, 0.165f}, {kTriggerLevel, 0.1f}});
        ASSERT_TRUE(drumlet);
        EXPECT_EQ(hitsOf(drumlet.render(in).left).size(), 1u);
    }
}
