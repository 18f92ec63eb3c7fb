// The audio thread of Drumlet2 must never allocate: this binary replaces malloc and operator new,
// counts the calls while the plug-in processes and handles MIDI, and expects none.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/support/CountedAllocations.h"
#include "tests/support/DrumletRig.h"

using namespace rig;

namespace {

// A VstEvents list built before counting starts, handed to the plug-in as a host hands it.
struct EventList {
    explicit EventList(const std::vector<VstMidiEvent>& given) : events(given), storage(sizeof(VstEvents) + given.size() * sizeof(VstEvent*)) {
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = static_cast<int32>(events.size());
        for (size_t i = 0; i < events.size(); ++i) list->events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
    VstEvents* list() { return reinterpret_cast<VstEvents*>(storage.data()); }
    std::vector<VstMidiEvent> events;
    std::vector<std::uint8_t> storage;
};

}  // namespace

TEST(Realtime, ProcessingAndMidiAllocateNothing) {
    if (!COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted in this build";
    // The busiest setting: every filter, nine samples stacked with crossfade, both voices, looping, and
    // the hits sent on as MIDI notes.
    std::vector<std::string> samples;
    for (int k = 0; k < 9; ++k) {
        std::vector<float> left(3000), right(3000);
        for (int i = 0; i < 3000; ++i) {
            left[i] = std::sin(0.01f * (k + 1) * i);
            right[i] = std::cos(0.01f * (k + 1) * i);
        }
        samples.push_back(sample("layer" + std::to_string(k), left, right));
    }
    Drumlet drumlet(samples, {{kLowCutFreq, 0.2f}, {kHighCutFreq, 0.6f}, {kPeakGain, 0.7f}, {kFilterMod, 0.5f},
                              {kPitchMod, 0.8f}, {kMultiMode, kDynastack}, {kCrossfade, 0.5f}, {kPlayMode, 1.0f},
                              {kTriggerSmooth, 0.6f}, {kDryLevel, 0.5f}, {kHitNote, 37.0f / 128.0f}});
    ASSERT_TRUE(drumlet);
    auto& host = drumlet.host();

    std::vector<float> left(1024), right(1024), outLeft(1024), outRight(1024);
    for (int i = 0; i < 1024; ++i) left[i] = right[i] = (i % 200 < 20) ? 0.9f * std::sin(0.3f * i) : 0.0f;
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    EventList notes({midi(10, 0x90, 36, 100), midi(50, 0xE0, 0, 100), midi(80, 0xB0, 70, 40),
                     midi(90, 0xB0, 73, 90), midi(100, 0x90, 38, 30), midi(300, 0x80, 36, 0),
                     midi(400, 0x80, 38, 0), midi(450, 0xE0, 0, 64)});

    // The host's own record of the notes is made room for beforehand: only the plug-in is counted.
    host.sentMidi.reserve(100000);
    size_t notesSent = 0;
    counting = true;
    for (int round = 0; round < 20; ++round) {
        host.dispatch(effProcessEvents, 0, 0, notes.list());
        host.processReplacing(in, out, 512);
        host.process(in, out, 512);
        host.processReplacing(in, out, 1024);  // longer than the host announced
        host.dispatch(effProcessEvents, 0, 0, notes.list());
        host.inputConnected[1] = round % 2 == 0;
        host.outputConnected[1] = round % 3 != 0;
        host.processReplacing(in, out, 300);
        notesSent += host.sentMidi.size();
        host.sentMidi.clear();
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(notesSent, 0u);
    EXPECT_NE(outLeft, std::vector<float>(1024, 0.0f));

    // The count sees what the plug-in allocates: a larger announced block grows its buffers.
    host.suspend();
    counting = true;
    host.setBlockSize(8192);
    counting = false;
    host.resume();
    EXPECT_GT(allocations.load(), 0);
}
