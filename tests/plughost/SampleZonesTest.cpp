// Samples handed over on the command line (plughost's --sample, scripts/make-preset.sh) make the
// same set as the same files loaded one after another in the editor: the same velocity zones, the
// same chunk, the same sound.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/DrumletSamples.h"
#include "trigger/engine/ParamIndex.h"
#include "tests/support/CoreVst.h"
#include "trigger/engine/TriggerEffect.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SampleZones : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("plughost-zones-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        // Nine short decays, each of its own height, so that the output tells which one sounded.
        for (int k = 0; k < kSlotCount; ++k) {
            std::vector<float> decay(400);
            for (size_t j = 0; j < decay.size(); ++j) decay[j] = 0.1f * static_cast<float>(k + 1) * (1.0f - j / 400.0f);
            paths.push_back(file("sample" + std::to_string(k) + ".wav"));
            ASSERT_TRUE(drumlet::writeSampleFile(paths.back(), {decay}));
        }
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string file(const std::string& name) const { return (folder / name).string(); }

    // The chunk of an instance whose editor loaded the first n samples, each into the next free slot,
    // with the selection back on the first.
    Bytes editorChunk(int n) {
        CoreVst<TriggerEffect> vst(nullptr, std::make_unique<TriggerEffect>());
    TriggerEffect& effect = vst.core();
        effect.setSampleRate(44100.0f);
        for (int k = 0; k < n; ++k) {
            effect.setParameter(kSampleSelect, static_cast<float>(k) / 8.0f);
            EXPECT_TRUE(effect.loadSample(paths[k].c_str(), -1));
        }
        effect.setParameter(kSampleSelect, 0.0f);
        void* data = nullptr;
        const int32 size = vst.getChunk(&data, true);
        return Bytes(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    std::string sampleOptions(int n) const {
        std::string options;
        for (int k = 0; k < n; ++k) options += " --sample '" + paths[k] + "'";
        return options;
    }

    std::filesystem::path folder;
    std::vector<std::string> paths;
};

float splitOf(const Bytes& chunk, int i) {
    float value;
    std::memcpy(&value, chunk.data() + offsetof(ProgramRecord, velocitySplits) + 4 * i, 4);
    return value;
}

TEST_F(SampleZones, ASetGivenAtOnceHasTheEditorsZones) {
    for (int n = 1; n <= kSlotCount; ++n) {
        SCOPED_TRACE(n);
        const std::string saved = file("saved" + std::to_string(n) + ".chunk");
        ASSERT_EQ(shell(std::string(PLUGHOST_PATH) + " chunk " + DRUMLET2_PATH + " --program --save '" + saved + "'" +
                        sampleOptions(n) + " >/dev/null"),
                  0);
        const Bytes chunk = readBytes(saved);
        EXPECT_EQ(chunk, editorChunk(n));
        // Equal zones: the split below sample i + 1 at (n - 1 - i) / n.
        ASSERT_GE(chunk.size(), sizeof(ProgramRecord));
        for (int i = 0; i < n - 1; ++i)
            EXPECT_NEAR(splitOf(chunk, i), static_cast<float>(n - 1 - i) / static_cast<float>(n), 1e-6f) << i;
    }

    const std::string preset = file("preset.chunk");
    ASSERT_EQ(shell("bash '" + std::string(SOURCE_DIR) + "/scripts/make-preset.sh' " + PLUGHOST_PATH + " " +
                    DRUMLET2_PATH + " '" + preset + "' -- '" + paths[0] + "' '" + paths[1] + "' '" + paths[2] + "'"),
              0);
    EXPECT_EQ(readBytes(preset), editorChunk(3));
}

TEST_F(SampleZones, ARenderWithSamplesSoundsAsTheEditorsSet) {
    // Soft, middle and hard notes fall into the three zones of three samples.
    const Bytes editor = editorChunk(3);
    const std::string editorFile = file("editor.chunk");
    std::ofstream(editorFile, std::ios::binary).write(reinterpret_cast<const char*>(editor.data()), editor.size());
    const std::string common = std::string(PLUGHOST_PATH) + " render " + DRUMLET2_PATH +
                               " --seconds 0.5 --set 'Dry Level=0' --note 0.1:36:20 --note 0.25:36:64 --note 0.4:36:120";
    ASSERT_EQ(shell(common + sampleOptions(3) + " --out '" + file("given.wav") + "'"), 0);
    ASSERT_EQ(shell(common + " --chunk '" + editorFile + "' --out '" + file("editor.wav") + "'"), 0);
    const Bytes given = readBytes(file("given.wav"));
    EXPECT_GT(given.size(), 44u);
    EXPECT_EQ(given, readBytes(file("editor.wav")));
}

}  // namespace
