// plughost's commands take a VST 3 bundle where they take a VST 2.x library: info lists what a VST 3
// host sees, render compensates the latency the bundle reports, chunk saves and loads its state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"

namespace {

const std::string kBundle = std::string("'") + GAIN_BUNDLE + "'";

TEST(Vst3Commands, InfoListsTheBundleAsAVst3HostSeesIt) {
    const PlughostResult result = runPlughost("info " + kBundle + " --set Gain=0.7");
    ASSERT_EQ(result.status, 0) << result.output;
    for (const char* line : {"name: GainTest\n", "category: Fx|Tools\n", "key inputs: 2\n", "midi output: yes\n",
                             "parameters: 2\n", "  0 | Gain | dB | -6.0 dB | 0.700000\n", "  1 | Latency |  | off | 0.000000\n"})
        EXPECT_NE(result.output.find(line), std::string::npos) << line << " in\n" << result.output;
    // A bundle without a binary for this platform is refused with the reason.
    ScratchFolder folder;
    std::filesystem::create_directories(folder.path / "Empty.vst3" / "Contents");
    const PlughostResult empty = runPlughost("info '" + folder.file("Empty.vst3") + "'");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.output.find("no such module"), std::string::npos) << empty.output;
}

TEST(Vst3Commands, RenderCompensatesTheReportedLatency) {
    ScratchFolder folder;
    plughost::Audio in;
    in.sampleRate = 48000.0;
    in.channels.assign(2, std::vector<float>(3000, 0.0f));
    for (int i = 0; i < 3000; ++i) in.channels[0][i] = in.channels[1][i] = static_cast<float>(std::sin(i * 0.01));
    std::string error;
    ASSERT_TRUE(plughost::writeFloatWav(folder.file("in.wav"), in, &error)) << error;
    const PlughostResult result = runPlughost("render " + kBundle + " --in '" + folder.file("in.wav") + "' --out '" +
                                              folder.file("out.wav") + "' --set Gain=0.7 --set Latency=0.75 --block 256");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("latency 300 frames, compensated"), std::string::npos) << result.output;
    plughost::Audio out;
    ASSERT_TRUE(plughost::readAudioFile(folder.file("out.wav"), out, &error)) << error;
    ASSERT_EQ(out.frames(), 3000u);
    EXPECT_EQ(out.sampleRate, 48000.0);
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (int i : {0, 1, 1500, 2999}) EXPECT_FLOAT_EQ(out.channels[1][i], in.channels[1][i] * gain) << i;
}

TEST(Vst3Commands, ChunkSavedLoadsToTheSameValues) {
    ScratchFolder folder;
    const PlughostResult saved =
        runPlughost("chunk " + kBundle + " --save '" + folder.file("state.bin") + "' --set Gain=0.3 --set Latency=0.25");
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_EQ(saved.output, "saved 16 bytes\n");
    const PlughostResult loaded = runPlughost("chunk " + kBundle + " --load '" + folder.file("state.bin") + "'");
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    EXPECT_EQ(loaded.output, "loaded 16 bytes\n  0 | Gain | dB | -30.0 dB | 0.300000\n  1 | Latency |  | 100 frames | 0.250000\n");
}

}  // namespace
