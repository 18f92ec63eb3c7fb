// plughost's commands take a VST 3 bundle where they take a VST 2.x library: info lists what a VST 3
// host sees, render compensates the latency the bundle reports, chunk saves and loads its state, a
// bare bundle name is found where VST 3 hosts look, and a cut binary is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"

namespace {

// Each test runs plughost through runPlughost and judges it by exit status and printed text: 0 for
// success, 1 for a refusal that states its reason. Inputs, saved state and altered bundles live in
// a ScratchFolder of the test's own, so the tests share only this constant. The bundle's path and
// the scratch paths are put in single quotes because they become part of a command line. The
// expected numbers follow from the formulas in gain-core/GainCore.cpp, so a change there must be
// carried over here.
const std::string kBundle = std::string("'") + GAIN_BUNDLE + "'";

TEST(Vst3Commands, InfoListsTheBundleAsAVst3HostSeesIt) {
    // Gain maps 0..1 to -48..+12 dB, so 0.7 gives -48 + 60 * 0.7 = -6.0 dB. Latency is left at its
    // default of 0, which displays "off" with an empty label.
    const PlughostResult result = runPlughost("info " + kBundle + " --set Gain=0.7");
    ASSERT_EQ(result.status, 0) << result.output;
    for (const char* line : {"name: GainTest\n", "category: Fx|Tools\n", "key inputs: 2\n", "midi output: yes\n",
                             "parameters: 2\n", "  0 | Gain | dB | -6.0 dB | 0.700000\n", "  1 | Latency |  | off | 0.000000\n"})
        EXPECT_NE(result.output.find(line), std::string::npos) << line << " in\n" << result.output;
    // A bundle without a binary for this platform is refused with the reason.
    ScratchFolder folder;
    // Contents exists but is empty, so the refusal comes from the missing binary and not from a
    // missing bundle.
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
    // A sine hardly repeats a value from one frame to the next, so output shifted by uncompensated
    // latency would fail the comparison below.
    for (int i = 0; i < 3000; ++i) in.channels[0][i] = in.channels[1][i] = static_cast<float>(std::sin(i * 0.01));
    std::string error;
    ASSERT_TRUE(plughost::writeFloatWav(folder.file("in.wav"), in, &error)) << error;
    // Latency 0.75 is step 3 of 4, hence 300 frames. That is longer than the 256-frame block, so
    // the delay reaches across blocks.
    const PlughostResult result = runPlughost("render " + kBundle + " --in '" + folder.file("in.wav") + "' --out '" +
                                              folder.file("out.wav") + "' --set Gain=0.7 --set Latency=0.75 --block 256");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("latency 300 frames, compensated"), std::string::npos) << result.output;
    plughost::Audio out;
    ASSERT_TRUE(plughost::readAudioFile(folder.file("out.wav"), out, &error)) << error;
    // The length stays that of the input: the last output frame, 2999, leaves the core only at
    // frame 3299, so the render has to run on past the input's end.
    ASSERT_EQ(out.frames(), 3000u);
    EXPECT_EQ(out.sampleRate, 48000.0);
    const float gain = std::pow(10.0f, -6.0f / 20.0f);
    for (int i : {0, 1, 1500, 2999}) EXPECT_FLOAT_EQ(out.channels[1][i], in.channels[1][i] * gain) << i;
}

TEST(Vst3Commands, ChunkSavedLoadsToTheSameValues) {
    ScratchFolder folder;
    // 0.3 is -48 + 18 = -30 dB, and 0.25 is one latency step, 100 frames. Both differ from the
    // defaults of 0.8 and 0, so the load below can show them only if they came from the file.
    const PlughostResult saved =
        runPlughost("chunk " + kBundle + " --save '" + folder.file("state.bin") + "' --set Gain=0.3 --set Latency=0.25");
    ASSERT_EQ(saved.status, 0) << saved.output;
    // Four bytes each for the tag, the version and the two floats.
    EXPECT_EQ(saved.output, "saved 16 bytes\n");
    const PlughostResult loaded = runPlughost("chunk " + kBundle + " --load '" + folder.file("state.bin") + "'");
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    EXPECT_EQ(loaded.output, "loaded 16 bytes\n  0 | Gain | dB | -30.0 dB | 0.300000\n  1 | Latency |  | 100 frames | 0.250000\n");
}

TEST(Vst3Commands, ABareBundleNameIsFoundWhereVst3HostsLook) {
    ScratchFolder folder;
    // The bundle sits one folder below the search path, so the search has to descend into
    // subfolders.
    std::filesystem::create_directories(folder.path / "vst3" / "vendor");
    std::filesystem::create_directories(folder.path / "home" / ".vst3");
    std::filesystem::create_directory_symlink(GAIN_BUNDLE, folder.path / "vst3" / "vendor" / "GainTest.vst3");
    // A file of the bundle's name in a VST 2.x folder is no bundle.
    std::filesystem::create_directories(folder.path / "vst");
    // Both runs below have this folder in VST_PATH, so the second also proves that the plain file
    // isn't taken for the bundle.
    std::ofstream(folder.file("vst/GainTest.vst3")) << "x";
    const std::string places = "VST_PATH='" + folder.file("vst") + "' HOME='" + folder.file("home") + "'";
    const PlughostResult found = runPlughost("info GainTest.vst3", places + " VST3_PATH='" + folder.file("vst3") + "'");
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_NE(found.output.find("name: GainTest\n"), std::string::npos) << found.output;
    const PlughostResult missing = runPlughost("info GainTest.vst3", places);
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("cannot find GainTest.vst3: it is not in the working folder, nor in " +
                                  folder.file("home/.vst3") + ", /usr/lib/vst3, /usr/local/lib/vst3"),
              std::string::npos)
        << missing.output;
}

TEST(Vst3Commands, ABundleWhoseBinaryIsCutShortIsRefusedByName) {
    ScratchFolder folder;
    const std::string bundle = folder.file("GainTest.vst3");
    // The cut is made on a copy, since the other tests load the built bundle.
    std::filesystem::copy(GAIN_BUNDLE, bundle, std::filesystem::copy_options::recursive);
    std::string binary;
    // The last regular file met is kept, which relies on the binary being the only one in the
    // bundle.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bundle))
        if (entry.is_regular_file()) binary = entry.path().string();
    ASSERT_FALSE(binary.empty());
    const auto cut = std::filesystem::file_size(binary) / 2;
    std::filesystem::resize_file(binary, cut);
    const PlughostResult result = runPlughost("info '" + bundle + "'");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("cannot load " + binary + ": the file is cut short or damaged: it ends at byte " +
                                 std::to_string(cut)),
              std::string::npos)
        << result.output;
}

}  // namespace
