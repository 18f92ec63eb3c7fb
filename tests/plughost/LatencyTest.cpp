// plughost render compensates a plug-in's reported latency as a DAW does: the output lines up with
// the input and keeps its length, the latency is printed, and --raw-latency keeps the output as it
// came. The plug-in here only delays its input by its reported latency.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SampleBytes.h"
#include "tools/plughost/AudioFiles.h"

namespace {

struct Rendered {
    std::vector<float> left;
    std::string printed;
};

// Unit impulses at the given frames of a stereo file, rendered with the given options.
Rendered render(const ScratchFolder& folder, int frames, const std::vector<int>& impulses, const std::string& options) {
    plughost::Audio in;
    in.sampleRate = 44100.0;
    in.channels.assign(2, std::vector<float>(frames, 0.0f));
    for (int at : impulses) in.channels[0][at] = in.channels[1][at] = 1.0f;
    std::string error;
    EXPECT_TRUE(plughost::writeFloatWav(folder.file("in.wav"), in, &error)) << error;
    const std::string command = std::string(PLUGHOST_PATH) + " render " + DELAY_TEST_PLUGIN_PATH + " --in '" +
                                folder.file("in.wav") + "' --out '" + folder.file("out.wav") + "' --block 512 " +
                                options + " > '" + folder.file("printed.txt") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    plughost::Audio out;
    EXPECT_TRUE(plughost::readAudioFile(folder.file("out.wav"), out, &error)) << error;
    std::ifstream file(folder.file("printed.txt"));
    std::stringstream text;
    text << file.rdbuf();
    return {out.channels.empty() ? std::vector<float>{} : out.channels[0], text.str()};
}

std::vector<int> impulsesOf(const std::vector<float>& samples) {
    std::vector<int> at;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f) at.push_back(static_cast<int>(i));
    return at;
}

TEST(RenderLatency, TheOutputLinesUpWithTheInputAndKeepsItsLength) {
    ScratchFolder folder;
    struct Case {
        const char* what;
        std::string options;
        std::vector<int> expected;
        const char* printed;
    };
    const Case cases[] = {
        {"no latency", "--set Delay=0", {1000, 4990}, ""},
        {"200 frames", "--set Delay=0.2", {1000, 4990}, "latency 200 frames, compensated\n"},
        {"raw", "--set Delay=0.2 --raw-latency", {1200}, "latency 200 frames\n"},
        // The change falls on a block boundary: each impulse is placed by the latency it went through.
        {"changed during the render", "--set Delay=0.1 --set 'Change At=0.02048' --set 'Changed Delay=0.3'",
         {1000, 4990}, "latency 100 frames, compensated\nlatency 300 frames from frame 2048, compensated\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rendered out = render(folder, 5000, {1000, 4990}, c.options);
        ASSERT_EQ(out.left.size(), 5000u);
        EXPECT_EQ(impulsesOf(out.left), c.expected);
        EXPECT_EQ(out.printed, c.printed);
    }
}

}  // namespace
