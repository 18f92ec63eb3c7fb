// `render --key`: the other microphones on Drumlet2's key input, through its CLAP file, for batch
// work with "Key Margin"; and a plug-in without a key input says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/BleedScene.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestWav.h"
#include "tools/plughost/MidiFile.h"

namespace {

std::string inQuotes(const std::string& path) { return "'" + path + "'"; }

// The scene's drum microphone and key as 16-bit WAV files, the onsets of the hit notes of a render
// of them with the margin given ("off" or in dB): a look-ahead of 10 ms, a level under the soft strokes.
std::vector<double> hitsOf(ScratchFolder& folder, const bleed::Scene& scene, const std::string& margin, bool key,
                           int* status = nullptr) {
    const std::string drum = folder.file("drum.wav"), keyFile = folder.file("key.wav"), mid = folder.file("hits.mid");
    const auto frames = static_cast<int>(scene.drum.size());
    writeWav(drum, 1, frames, [&](int f, int) { return scene.drum[static_cast<size_t>(f)]; });
    writeWav(keyFile, 1, frames, [&](int f, int) { return scene.key[static_cast<size_t>(f)]; });
    std::remove(mid.c_str());
    const PlughostResult result = runPlughost(
        std::string("render ") + DRUMLET2_CLAP_PATH + " --in " + inQuotes(drum) + (key ? " --key " + inQuotes(keyFile) : "") +
        " --out " + inQuotes(folder.file("out.wav")) + " --set 'Lookahead=10 ms' --set 'Trigger Level=0.002'" +
        " --set 'Hit Note=C#1' --set 'Key Margin=" + margin + "' --hits-out " + inQuotes(mid));
    if (status) *status = result.status;
    EXPECT_EQ(result.status, 0) << result.output;
    std::ifstream file(mid, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<plughost::TimedMidi> notes;
    std::string error;
    EXPECT_TRUE(plughost::readMidiFile(bytes, notes, &error)) << error;
    std::vector<double> onsets;
    for (const plughost::TimedMidi& n : notes)
        if (n.bytes[0] == 0x90 && n.bytes[2] > 0) onsets.push_back(n.seconds);
    return onsets;
}

bool hitAt(const std::vector<double>& hits, std::int64_t onset, double rate) {
    for (double hit : hits)
        if (std::fabs(hit * rate - static_cast<double>(onset)) <= 0.002 * rate) return true;
    return false;
}

}  // namespace

// With the key fed and a margin of 6 dB, the drum's soft strokes are hits (alone and struck with a
// loud kick) and the louder bleed of the kick and the hi-hat is none; without the key, or with the
// margin off, the bleed hits.
TEST(KeyInput, RenderFeedsTheKeyAndTheMarginKeepsTheBleedOut) {
    ScratchFolder folder;
    bleed::Scene scene(44100.0, 1.5, 6.5);
    const std::vector<bleed::Probe> list = bleed::probes(scene);
    const std::vector<double> keyed = hitsOf(folder, scene, "6 dB", true);
    const std::vector<double> unkeyed = hitsOf(folder, scene, "6 dB", false);
    const std::vector<double> off = hitsOf(folder, scene, "off", true);
    for (const bleed::Probe& probe : list) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(hitAt(keyed, probe.onset, scene.rate), probe.own);
        if (!probe.own) {
            EXPECT_TRUE(hitAt(unkeyed, probe.onset, scene.rate));
            EXPECT_TRUE(hitAt(off, probe.onset, scene.rate));
        }
    }
}

// A VST 2.x plug-in keeps its two inputs: --key is refused with the reason, and nothing is written.
TEST(KeyInput, APlugInWithoutAKeyInputSaysSo) {
    ScratchFolder folder;
    const std::string in = folder.file("in.wav"), out = folder.file("out.wav");
    writeWav(in, 1, 4410, [](int, int) { return 0.0; });
    const PlughostResult result = runPlughost(std::string("render ") + DRUMLET2_PATH + " --in " + inQuotes(in) +
                                              " --key " + inQuotes(in) + " --out " + inQuotes(out));
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("has no key input"), std::string::npos) << result.output;
    EXPECT_FALSE(std::ifstream(out).good());
}
