// What render says while and before it works: an input at another rate than --rate is refused
// rather than rendered longer, --hits-out with "Hit Note" off says that no hits will come, and the
// progress lines of render and analyze on a terminal are redrawn at most ten times a second.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"

namespace {

std::string inQuotes(const std::string& path) { return "'" + path + "'"; }

TEST(RenderMessages, AnInputAtAnotherRateThanAskedIsRefusedWithWhatToDo) {
    ScratchFolder folder;
    plughost::Audio in;
    in.sampleRate = 96000.0;
    in.channels.assign(1, std::vector<float>(9600, 0.25f));
    std::string error;
    const std::string input = folder.file("in96.wav"), out = folder.file("out.wav");
    ASSERT_TRUE(plughost::writeFloatWav(input, in, &error)) << error;
    const std::string render = std::string("render ") + DRUMLET2_PATH + " --in " + inQuotes(input) + " --out " + inQuotes(out);

    for (const std::string& command : {render + " --rate 44100", std::string("bench ") + DRUMLET2_PATH + " --in " +
                                                                      inQuotes(input) + " --rate 44100"}) {
        SCOPED_TRACE(command);
        const PlughostResult refused = runPlughost(command);
        EXPECT_EQ(refused.status, 2) << refused.output;
        EXPECT_NE(refused.output.find(input + " is at 96000 Hz; played at --rate 44100 it would come out 2.18 times as "
                                              "long and lower"),
                  std::string::npos)
            << refused.output;
        EXPECT_NE(refused.output.find("leave out --rate to render at the file's own rate, or convert the file first, "
                                      "for example sox '" + input + "' -r 44100 converted.wav"),
                  std::string::npos)
            << refused.output;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // At its own rate, given or not, the output keeps the input's length and rate.
    for (const std::string& command : {render, render + " --rate 96000"}) {
        SCOPED_TRACE(command);
        const PlughostResult rendered = runPlughost(command);
        ASSERT_EQ(rendered.status, 0) << rendered.output;
        plughost::Audio audio;
        ASSERT_TRUE(plughost::readAudioFile(out, audio, &error)) << error;
        EXPECT_EQ(audio.sampleRate, 96000.0);
        EXPECT_EQ(audio.frames(), 9600u);
    }
}

TEST(RenderMessages, HitsOutWithHitNoteOffSaysNoHitsWillCome) {
    ScratchFolder folder;
    const std::string render = std::string("render ") + DRUMLET2_PATH + " --seconds 0.1 --out " +
                               inQuotes(folder.file("out.wav")) + " --hits-out " + inQuotes(folder.file("hits.mid"));
    const std::string warning = "\"Hit Note\" is off, so the plug-in sends no hits and " + folder.file("hits.mid") +
                                " will hold the tempo alone; --set \"Hit Note=0.2890625\" sends them as note 36 (C1)";
    const PlughostResult off = runPlughost(render);
    EXPECT_EQ(off.status, 0) << off.output;
    EXPECT_NE(off.output.find(warning), std::string::npos) << off.output;
    const PlughostResult on = runPlughost(render + " --set 'Hit Note=0.2890625'");
    EXPECT_EQ(on.status, 0) << on.output;
    EXPECT_EQ(on.output.find("Hit Note"), std::string::npos) << on.output;
}

// Runs plughost on a terminal, as a person at one sees it (script gives it one): what the terminal
// got, and how long it took.
std::string onATerminal(const std::string& arguments, const std::string& log, double& seconds) {
    const std::string command = "script -qec \"" + std::string(PLUGHOST_PATH) + " " + arguments + "\" /dev/null > " +
                                inQuotes(log) + " 2>&1";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::ifstream in(log, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(RenderMessages, TheProgressLineIsRedrawnAtMostTenTimesASecond) {
    ScratchFolder folder;
    // Five minutes in blocks of 512 frames: a line per block would be 25,840 lines.
    double seconds = 0.0;
    const std::string rendering = onATerminal(std::string("render ") + DRUMLET2_PATH + " --seconds 300 --out " +
                                                  inQuotes(folder.file("out.wav")),
                                              folder.file("render.log"), seconds);
    // The first line, the last (100 %) and one a tenth of a second at most between them.
    const size_t lines = count(rendering, "\rrendering");
    EXPECT_GE(lines, 2u) << rendering;
    EXPECT_LE(static_cast<double>(lines), 2.0 + std::ceil(seconds * 10.0)) << rendering;
    EXPECT_NE(rendering.find("\rrendering 100%"), std::string::npos) << rendering;

    // analyze makes many passes over the track: a line for each, wiped before what it prints.
    const std::string track = folder.file("track.wav");
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 1 " + inQuotes(track) + " synth 0.05 sine 60 pad 0 0.45 repeat 59").c_str()), 0);
    const std::string analyzing =
        onATerminal(std::string("analyze ") + DRUMLET2_PATH + " --in " + inQuotes(track), folder.file("analyze.log"), seconds);
    size_t passes = 0;
    while (analyzing.find("\ranalyzing, pass " + std::to_string(passes + 1) + ":", 0) != std::string::npos) ++passes;
    EXPECT_GE(passes, 3u) << analyzing;
    EXPECT_LE(static_cast<double>(count(analyzing, "\ranalyzing")), 2.0 * passes + std::ceil(seconds * 10.0)) << analyzing;
    EXPECT_NE(analyzing.find("\rTrigger Level"), std::string::npos) << analyzing;
    EXPECT_NE(analyzing.find("\nsuggested:"), std::string::npos) << analyzing;
}

}  // namespace
