// Sample files handed over on the command line (--sample of render and chunk --save, and
// scripts/make-preset.sh): a file the readers refuse is named with the reason and nothing is written;
// a file at another rate than the host's plays at its own speed, as when the plug-in loads it itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A command that did not exit normally gives -1. That includes a failed std::system call, whose
// own -1 does not count as an exit, so a check for 0 cannot pass by accident.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives no bytes rather than an error, so the comparison with a saved
// preset fails in the test itself.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Single quotes make the shell take spaces and special characters in a path literally; the path
// itself must hold no single quote.
std::string inQuotes(const std::string& path) { return "'" + path + "'"; }

// The frequency of a steady tone from its rising zero crossings, placed between samples.
double frequencyOf(const std::vector<float>& x, double rate) {
    std::vector<double> crossings;
    // A crossing lies where the straight line between two samples meets zero: -0.25 followed by
    // 0.75 gives -0.25 / -1.0 = 0.25, a quarter of a sample after k - 1. Whole sample positions
    // would be too coarse for the 0.01 Hz asked for below.
    for (size_t k = 1; k < x.size(); ++k)
        if (x[k - 1] < 0.0f && x[k] >= 0.0f) crossings.push_back(static_cast<double>(k - 1) + x[k - 1] / (x[k - 1] - x[k]));
    // One crossing marks no period, and with none front() and back() would have nothing to refer
    // to; 0 matches no expected tone.
    if (crossings.size() < 2) return 0.0;
    // n crossings enclose n - 1 periods: 101 crossings spread over 4410 samples at 44100 Hz give
    // 100 * 44100 / 4410 = 1000 Hz.
    return static_cast<double>(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

// Every case goes three ways, through render, chunk --save and the preset script, and only then is
// the folder checked for output, so one check covers them all.
TEST(SampleFiles, AFileTheReadersRefuseIsNamedWithItsReasonAndNothingIsWritten) {
    ScratchFolder folder;
    const std::string tone = folder.file("tone.wav");
    // The one good file from which the sox cases are made; without a working sox the test stops
    // here instead of reporting wrong reasons later.
    ASSERT_EQ(shell("sox -n -r 44100 -c 1 -b 16 " + inQuotes(tone) + " synth 0.1 sine 1000"), 0);
    struct Case {
        std::string name;
        std::string make;  // a sox command from tone.wav, or bytes written below
        std::string reason;
        std::string conversion;  // what the message proposes, empty where converting cannot help
    };
    // TONE, OUT and DIR are filled in by expand below. Where the refused file is already called
    // .wav, the proposed command writes to another name, since sox must not write over the file it
    // is reading. The MP3 case is written with printf, so it needs no MP3 encoder.
    const std::vector<Case> cases = {
        {"kick.flac", "sox TONE OUT", "it is a FLAC file", "sox 'DIR/kick.flac' 'DIR/kick.wav'"},
        {"kick.ogg", "sox TONE OUT", "it is an Ogg file", "sox 'DIR/kick.ogg' 'DIR/kick.wav'"},
        {"alaw.wav", "sox TONE -e a-law OUT", "it is a WAV file of A-law samples", "sox 'DIR/alaw.wav' 'DIR/alaw-pcm.wav'"},
        {"kick.w64", "sox TONE OUT", "it is a Wave64 (W64) file", "sox 'DIR/kick.w64' 'DIR/kick.wav'"},
        {"four.wav", "sox TONE -c 4 OUT", "it has 4 channels (one or two are read)",
         "sox 'DIR/four.wav' 'DIR/four-stereo.wav' remix 1 2"},
        {"header.wav", "sox TONE OUT trim 0 0", "it holds no samples, only a header", ""},
        {"kick.mp3", "printf 'ID3\\003\\000\\000\\000\\000\\000\\000\\377\\373\\220\\000' > OUT", "it is an MP3 file",
         "sox 'DIR/kick.mp3' 'DIR/kick.wav'"},
        {"empty.wav", ": > OUT", "the file is empty", ""},
    };
    const std::string dir = folder.path.string();
    // Takes its text by value, so the table stays as it is. Each search starts again from the
    // beginning, so a path put in must not contain the key it replaces, or the loop would not end.
    // TONE and OUT bring their own quotes; DIR is bare because the proposed commands already have
    // quotes around the whole path.
    auto expand = [&](std::string text, const std::string& name) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"TONE", inQuotes(tone)},
                                         {"OUT", inQuotes(folder.file(name))},
                                         {"DIR", dir}})
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(shell(expand(c.make, c.name)), 0);
        const std::string sample = folder.file(c.name);
        const std::string out = folder.file("out.wav"), chunk = folder.file("out.chunk");
        // Both commands have finished once the array is built, before the first check.
        const PlughostResult results[] = {
            runPlughost(std::string("render ") + DRUMLET2_PATH + " --seconds 0.1 --sample " + inQuotes(sample) +
                        " --out " + inQuotes(out)),
            runPlughost(std::string("chunk ") + DRUMLET2_PATH + " --program --save " + inQuotes(chunk) + " --sample " +
                        inQuotes(sample)),
        };
        for (const PlughostResult& result : results) {
            EXPECT_EQ(result.status, 2) << result.output;
            EXPECT_NE(result.output.find("cannot use the sample " + sample + ": " + c.reason), std::string::npos)
                << result.output;
            // Where converting cannot help, no sox command may be proposed at all, whatever its
            // wording.
            if (c.conversion.empty())
                EXPECT_EQ(result.output.find("sox"), std::string::npos) << result.output;
            else
                EXPECT_NE(result.output.find(expand(c.conversion, c.name)), std::string::npos) << result.output;
        }
        // The script gets the same chunk path that the chunk command was given, so the check below
        // also catches a preset it left behind. Only failure is asked for here, not a particular
        // status or message.
        EXPECT_NE(shell("bash " + inQuotes(std::string(SOURCE_DIR) + "/scripts/make-preset.sh") + " " + PLUGHOST_PATH +
                        " " + DRUMLET2_PATH + " " + inQuotes(chunk) + " -- " + inQuotes(sample) + " 2>/dev/null"),
                  0);
        // The exit status alone would not show a file that was begun before the sample was
        // refused.
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(chunk));
    }
}

TEST(SampleFiles, ASampleAtAnotherRatePlaysAtItsOwnSpeedAsThePluginLoadsIt) {
    ScratchFolder folder;
    // A 1 kHz tone at each rate; at 44.1 kHz the pitch corrects an octave at most, so the 96 kHz file
    // plays at 1000 * 2 * 44100 / 96000 Hz.
    const struct {
        // At 44.1 kHz a 22050 Hz file needs a speed of 0.5, just the octave allowed, and a 48000
        // Hz file about 1.088; a 96000 Hz file would need about 2.18 and is held at 2.
        int rate;
        double plays;
    } tones[] = {{22050, 1000.0}, {48000, 1000.0}, {96000, 918.75}};
    std::vector<std::string> paths;
    for (const auto& t : tones) {
        SCOPED_TRACE(t.rate);
        paths.push_back(folder.file("tone" + std::to_string(t.rate) + ".wav"));
        ASSERT_EQ(shell("sox -n -r " + std::to_string(t.rate) + " -c 1 -b 16 " + inQuotes(paths.back()) +
                        " synth 0.5 sine 1000 vol 0.5"),
                  0);
        const std::string out = folder.file("out" + std::to_string(t.rate) + ".wav");
        const PlughostResult result =
            runPlughost(std::string("render ") + DRUMLET2_PATH + " --seconds 0.6 --set 'Dry Level=0' --note 0.01:36:127:0.5" +
                        " --sample " + inQuotes(paths.back()) + " --out " + inQuotes(out));
        ASSERT_EQ(result.status, 0) << result.output;
        plughost::Audio audio;
        std::string error;
        ASSERT_TRUE(plughost::readAudioFile(out, audio, &error)) << error;
        // The frame positions below are counted at this rate.
        ASSERT_EQ(audio.sampleRate, 44100.0);
        // From 0.05 s to 0.25 s, clear of the note's start and well before the tone runs out:
        // about 200 periods at 1 kHz. The 0.6 s rendered are 26460 frames, so the range lies
        // inside the file.
        const std::vector<float> steady(audio.channels[0].begin() + 2205, audio.channels[0].begin() + 11025);
        EXPECT_NEAR(frequencyOf(steady, audio.sampleRate), t.plays, 0.01);
    }

    // The preset of the three holds the pitches that loading them one after another in the editor gives.
    const std::string saved = folder.file("saved.chunk");
    const PlughostResult result = runPlughost(std::string("chunk ") + DRUMLET2_PATH + " --program --save " + inQuotes(saved) +
                                              " --sample " + inQuotes(paths[0]) + " --sample " + inQuotes(paths[1]) +
                                              " --sample " + inQuotes(paths[2]));
    ASSERT_EQ(result.status, 0) << result.output;
    TriggerEffect editor;
    // Comes before the loads, because the pitch a load sets depends on the file's rate against
    // this one.
    editor.setSampleRate(44100.0f);
    for (int k = 0; k < 3; ++k) {
        // Nine slots lie on 0 to 1 in steps of 1/8, so k / 8 selects slot k, the next free one.
        // Without moving the selection each load would replace the sample before it.
        editor.setParameter(kSampleSelect, static_cast<float>(k) / 8.0f);
        ASSERT_TRUE(editor.loadSample(paths[static_cast<size_t>(k)].c_str(), -1));
    }
    // The states are compared byte for byte, so the selection is put back on the first sample
    // before saving.
    editor.setParameter(kSampleSelect, 0.0f);
    void* data = nullptr;
    const int32 size = editor.saveState(&data, true);
    // The bytes are copied while the editor that handed out the pointer still exists.
    EXPECT_EQ(readBytes(saved), Bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size));
}

}  // namespace
