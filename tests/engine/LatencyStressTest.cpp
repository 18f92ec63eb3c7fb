// "Lookahead" set from two threads at once while a third processes, as an editor and host automation
// may do it: afterwards the latency the host is told is the delay the dry sound gets and the one the
// last value gives; the host is told of changes only off the audio thread, and not at every call.
// Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "host/CoreEffect.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

constexpr int kBlock = 64;

// The host: it says which thread is its audio thread, or (tellsLevel false) does not, as some don't.
struct Host {
    bool tellsLevel = true;
    std::atomic<int> ioChanges{0};
    std::atomic<int> ioChangesOnAudioThread{0};
};
Host* host = nullptr;
thread_local bool isAudioThread = false;

intptr VST_CALL hostCall(AEffect*, int32 opcode, int32, intptr, void*, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetCurrentProcessLevel: return host->tellsLevel ? (isAudioThread ? 2 : 1) : 0;
        case audioMasterIOChanged:
            host->ioChanges.fetch_add(1);
            if (isAudioThread) host->ioChangesOnAudioThread.fetch_add(1);
            return 1;
        default: return 0;
    }
}

// The delay of an impulse through the dry sound, after any fade has ended.
int measuredDelay(CoreEffect& effect) {
    std::vector<float> in(4096, 0.0f), left(4096), right(4096);
    in[2048] = 1.0f;
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    for (int start = 0; start < 4096; start += kBlock) {
        float* ins[2] = {inputs[0] + start, inputs[1] + start};
        float* outs[2] = {outputs[0] + start, outputs[1] + start};
        effect.processReplacing(ins, outs, kBlock);
    }
    for (int i = 0; i < 4096; ++i)
        if (left[i] == 1.0f) return i - 2048;
    return -1;
}

}  // namespace

TEST(LatencyStress, TwoThreadsSettingTheLookaheadWhileAThirdProcesses) {
    for (const bool tellsLevel : {true, false}) {
        SCOPED_TRACE(tellsLevel ? "the host tells its audio thread" : "the host does not tell");
        Host thisHost;
        thisHost.tellsLevel = tellsLevel;
        host = &thisHost;
        // Through the VST 2.x adapter, as a host drives it: initialDelay is what the host reads.
        CoreEffect effect(hostCall, std::make_unique<TriggerEffect>());
        effect.setSampleRate(44100.0f);
        effect.setBlockSize(kBlock);
        effect.setParameter(kDryLevel, 0.5f);  // the dry sound at unity
        effect.setParameter(kWetLevel, 0.0f);
        effect.resume();

        std::atomic<bool> stop{false};
        std::atomic<long> changes{0};
        auto automate = [&](unsigned seed) {
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> value(0.0f, 1.0f);
            while (!stop.load()) {
                effect.setParameter(kLookahead, value(random));
                changes.fetch_add(1);
            }
        };
        const auto began = std::chrono::steady_clock::now();
        std::thread editor(automate, 1u), automation(automate, 2u);
        std::thread audio([&] {
            isAudioThread = true;
            std::mt19937 random(3);
            std::vector<float> in(kBlock, 0.25f), left(kBlock), right(kBlock);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {left.data(), right.data()};
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            for (long block = 0; std::chrono::steady_clock::now() < deadline; ++block) {
                // Some hosts automate on their audio thread, before the block; one that does not say
                // which its audio thread is becomes known by its first block.
                if (block % 16 == 15) effect.setParameter(kLookahead, static_cast<float>(random() % 11) / 10.0f);
                effect.processReplacing(inputs, outputs, kBlock);
            }
        });
        audio.join();
        stop = true;
        editor.join();
        automation.join();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();

        std::printf("%ld changes, %d announced, in %.0f ms\n", changes.load(), thisHost.ioChanges.load(), ms);
        const float last = effect.getParameter(kLookahead);
        const int expected = static_cast<int>(std::lround(44100.0 * (10.0 * last) / 1000.0));
        EXPECT_EQ(effect.getAeffect()->initialDelay, expected);
        EXPECT_EQ(measuredDelay(effect), expected);
        EXPECT_GT(changes.load(), 1000);
        EXPECT_EQ(thisHost.ioChangesOnAudioThread.load(), 0);
        // A few announcements at once, then one in 5 ms.
        EXPECT_GE(thisHost.ioChanges.load(), 1);
        EXPECT_LE(thisHost.ioChanges.load(), ms / 5.0 + 8) << changes.load() << " changes in " << ms << " ms";
        host = nullptr;
    }
}
