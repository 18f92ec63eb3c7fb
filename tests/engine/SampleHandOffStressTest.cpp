// Processing on one thread while another loads, replaces and removes samples, changes the program
// and the chunk and moves parameters. Run under ThreadSanitizer and AddressSanitizer, where a block
// that read a slot being replaced or released is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/SampleBytes.h"
#include "trigger/engine/ParamIndex.h"
#include "tests/support/CoreVst.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

// A file of its own length for each path, so that a block reading a replaced array would read past
// the end of the new one.
std::vector<std::string> writeSampleFiles(const ScratchFolder& folder) {
    std::vector<std::string> paths;
    for (int k = 0; k < 6; ++k) {
        const std::string path = folder.file("sample" + std::to_string(k) + ".wav");
        writeFile(path, toneWav(22050 + 11025 * k, 300 + 700 * k, 1 + k % 2));
        paths.push_back(path);
    }
    const std::string aiff = folder.file("sample.aiff");
    Bytes sound;
    for (int i = 0; i < 1200; ++i) appendBE(sound, static_cast<std::uint16_t>(i * 97), 2);
    writeFile(aiff, form("AIFF", {chunk("COMM", commContent(1, 1200, 16), true), chunk("SSND", ssndContent(sound), true)}));
    paths.push_back(aiff);
    paths.push_back(folder.file("missing.wav"));
    return paths;
}

TEST(SampleHandOffStress, ProcessingWhileTheSampleSetChanges) {
    ScratchFolder folder;
    const std::vector<std::string> paths = writeSampleFiles(folder);
    CoreVst<TriggerEffect> vst(nullptr, std::make_unique<TriggerEffect>());
    TriggerEffect& effect = vst.core();
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(256);
    vst.resume();
    effect.setParameter(kWetLevel, 1.0f);
    effect.setParameter(kPlayMode, 1.0f);  // loop, so that voices keep reading while slots change
    for (int k = 0; k < 3; ++k) {
        effect.setParameter(kSampleSelect, k / 8.0f);
        ASSERT_TRUE(effect.loadSample(paths[k].c_str(), -1));
    }

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> inLeft(256), inRight(256), outLeft(256), outRight(256);
        float* inputs[2] = {inLeft.data(), inRight.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = sizeof note;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&note);
        for (long block = 0; !stop.load(); ++block) {
            // A hit in the input every other block, a MIDI note every third.
            for (int i = 0; i < 256; ++i) inLeft[i] = inRight[i] = (block % 2 == 0 && i == 17) ? 0.9f : 0.0f;
            if (block % 3 == 0) {
                note.deltaFrames = static_cast<int32>(block % 256);
                note.midiData[0] = static_cast<char>(block % 9 == 0 ? 0xB0 : block % 6 == 0 ? 0x90 : 0x80);
                note.midiData[1] = static_cast<char>(block % 9 == 0 ? 70 : 60);
                note.midiData[2] = 100;
                vst.processEvents(&list);
            }
            if (block % 5 == 0)
                vst.process(inputs, outputs, 256);
            else
                vst.processReplacing(inputs, outputs, 256);
            for (int i = 0; i < 256; ++i)
                if (!std::isfinite(outLeft[i]) || !std::isfinite(outRight[i])) finite = false;
            blocks.fetch_add(1);
        }
    });

    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<unsigned char> chunk;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int operations = 0;
    for (; operations < 20000 && std::chrono::steady_clock::now() < deadline; ++operations) {
        switch (pick(8)) {
            case 0:
            case 1: {
                const int count = effect.getSampleCount();
                const int32 index = pick(3) == 0 ? -1 : pick(count < 9 ? count + 1 : 9);
                effect.loadSample(paths[pick(static_cast<int>(paths.size()))].c_str(), index);
                break;
            }
            case 2: effect.removeSelectedSample(); break;
            case 3: effect.setParameter(kSampleSelect, pick(9) / 8.0f); break;
            case 4: effect.setParameter(pick(kTriggerParamCount), static_cast<float>(random()) / random.max()); break;
            case 5: effect.setVelocitySplit(pick(kSplitCount), static_cast<float>(random()) / random.max()); break;
            case 6: {
                void* data = nullptr;
                const int32 size = vst.getChunk(&data, pick(2) == 0);
                chunk.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
                break;
            }
            case 7:
                if (!chunk.empty() && pick(2) == 0) {
                    EXPECT_EQ(vst.setChunk(chunk.data(), static_cast<int32>(chunk.size()), true), 1);
                } else {
                    effect.setProgram(0);
                }
                break;
        }
        // The waveform view's reads, on this thread as the editor's idle does them.
        if (const float* overview = effect.getDisplayedOverview(0)) {
            EXPECT_GE(overview[kOverviewFloats - 1], 0.0f);
        }
    }
    stop = true;
    audio.join();

    EXPECT_GT(operations, 100);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_TRUE(finite.load());
}

}  // namespace
