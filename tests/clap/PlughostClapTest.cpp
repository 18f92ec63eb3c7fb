// plughost drives a .clap file through its commands as it drives a VST 2.x library: info lists what
// a CLAP host reads, render plays parameters, notes and the latency, chunk moves the state, editor
// draws the editor's picture and passes its edits on.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/MidiFile.h"

namespace {

// Goes into the command lines as it stands, while the scratch paths below pass through quoted().
const std::string kGain = TEST_GAIN_CLAP_PATH;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

TEST(PlughostClap, InfoListsWhatACLAPHostReads) {
    // The value 0.625 is normalised: 48 * 0.625 - 24 gives the 6.0 dB looked for in the Gain row
    // below.
    const PlughostResult info = runPlughost("info " + kGain + " --set Gain=0.625");
    ASSERT_EQ(info.status, 0) << info.output;
    for (const char* line : {"name: TestGain\n", "format: CLAP 1.2.10\n", "id: example.morvane.testgain\n",
                             "features: audio-effect utility stereo\n",
                             "audio input 0: Input, id 0, 2 channels, stereo, main\n",
                             "note output 0: MIDI Out, id 0, dialects clap midi, prefers clap\n", "latency: 0\n",
                             "parameters: 2\n"})
        EXPECT_NE(info.output.find(line), std::string::npos) << line << info.output;
    // The table's display and label, apart as VST 2.x hosts show them, and the CLAP facts after.
    EXPECT_NE(info.output.find("  0 | Gain | dB | 6.0 | 0.625000 | id "), std::string::npos) << info.output;
    // The four steps in the core's Delay row show as a range of 0 to 4, not as the normalised 0 to
    // 1.
    EXPECT_NE(info.output.find(", 0 to 4, default 0, stepped, automatable\n"), std::string::npos) << info.output;
}

TEST(PlughostClap, RenderPlaysTheGainTheLatencyAndTheNotes) {
    ScratchFolder folder;
    plughost::Audio in;
    // Silence with a single impulse at frame 100: where it comes out shows the delay, and how high
    // it comes out shows the gain.
    in.channels.assign(2, std::vector<float>(2000, 0.0f));
    in.channels[0][100] = in.channels[1][100] = 0.5f;
    std::string error;
    ASSERT_TRUE(plughost::writeFloatWav(folder.file("in.wav"), in, &error)) << error;
    // Delay=0.5 makes two steps of 16 frames, the 32 frames of latency expected below. The note
    // played is 64 at velocity 90, so it can't be taken for the core's own note 100 at velocity
    // 64.
    const std::string common = "render " + kGain + " --in " + quoted(folder.file("in.wav")) + " --block 256" +
                               " --set Gain=0.75 --set Delay=0.5 --note 0.01:64:90:0.002 --hits-out " +
                               quoted(folder.file("hits.mid"));
    // Compensated output has the impulse back at frame 100; with --raw-latency it stays at 100 +
    // 32 = 132. Both runs name the same output files, so the notes read after the loop are those
    // of the raw run.
    for (bool raw : {false, true}) {
        const PlughostResult result =
            runPlughost(common + " --out " + quoted(folder.file("out.wav")) + (raw ? " --raw-latency" : ""));
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, raw ? "latency 32 frames\n" : "latency 32 frames, compensated\n");
        plughost::Audio out;
        ASSERT_TRUE(plughost::readAudioFile(folder.file("out.wav"), out, &error)) << error;
        ASSERT_EQ(out.frames(), 2000u);
        // The same float steps as in the core, so the samples can be compared exactly: 0.75 gives
        // 12 dB, a factor of about 3.98, and the impulse of 0.5 comes out at about 1.99.
        const float gain = std::pow(10.0f, (48.0f * 0.75f - 24.0f) / 20.0f);
        const std::size_t at = raw ? 132 : 100;
        for (std::size_t i = 0; i < out.frames(); ++i)
            ASSERT_EQ(out.channels[1][i], i == at ? 0.5f * gain : 0.0f) << i << (raw ? " raw" : "");
    }
    // The note went in and came back at its frame, besides the note of every block.
    std::ifstream file(folder.file("hits.mid"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<plughost::TimedMidi> hits;
    ASSERT_TRUE(plughost::readMidiFile(bytes, hits, &error)) << error;
    int blockNotes = 0, echoes = 0;
    for (const plughost::TimedMidi& m : hits) {
        // Both kinds are note-ons on the first channel, so only the note number tells the block's
        // own note from the echo.
        if (m.bytes[0] == 0x90 && m.bytes[1] == 100) ++blockNotes;
        if (m.bytes[0] == 0x90 && m.bytes[1] == 64) {
            ++echoes;
            EXPECT_EQ(m.bytes[2], 90);
        }
    }
    EXPECT_EQ(blockNotes, 8);  // 2032 frames in blocks of 256
    EXPECT_EQ(echoes, 1);
}

TEST(PlughostClap, ChunksMoveTheStateAndForeignOnesAreRefused) {
    ScratchFolder folder;
    const std::string chunk = quoted(folder.file("gain.chunk"));
    // The 12 bytes are a four-byte tag and two floats.
    PlughostResult saved = runPlughost("chunk " + kGain + " --save " + chunk + " --set Gain=0.25 --set Delay=1");
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_EQ(saved.output, "saved 12 bytes\n");
    // A separate run, so the values listed can only come from the chunk: 0.25 gives -12.0 dB and 1
    // gives 4 * 16 = 64 frames, where the defaults would show 0.0 and off.
    const PlughostResult loaded = runPlughost("chunk " + kGain + " --load " + chunk);
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    EXPECT_EQ(loaded.output, "loaded 12 bytes\n  0 | Gain | dB | -12.0 | 0.250000\n  1 | Delay | smp | 64 | 1.000000\n");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // plughost reads it. At 11 bytes it already fails the core's size check.
    std::ofstream(folder.file("foreign.chunk"), std::ios::binary) << "not a chunk";
    const PlughostResult refused = runPlughost("chunk " + kGain + " --load " + quoted(folder.file("foreign.chunk")));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("refused the chunk"), std::string::npos) << refused.output;
}

TEST(PlughostClap, TheEditorDrawsHeadlessAndItsEditIsTheHostsValue) {
    ScratchFolder folder;
    const PlughostResult drawn = runPlughost("editor " + kGain + " --png " + quoted(folder.file("gain.png")) + " --idle 2");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels gives RGBA whatever the PNG holds, so pixels[0] is the red of the top
    // left pixel. The default gain of 0.5 would give 128 there.
    stbi_uc* pixels = stbi_load(folder.file("gain.png").c_str(), &width, &height, &channels, 4);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    // Drawn again after the first idle's edit turned the gain to 0.75.
    EXPECT_EQ(pixels[0], 191);
    stbi_image_free(pixels);
}

}  // namespace
