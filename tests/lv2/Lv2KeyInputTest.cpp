// Drumlet2's key input in the LV2 bundle: a four-channel file (the drum's microphone in channels 1
// and 2, the other microphones in 3 and 4) played through lilv onto its inputs and its side-chain
// ports, as lv2apply maps a file's channels, against plughost's render of the CLAP build with the
// same key given by --key.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/lv2/Lv2HostRig.h"
#include "tests/plughost/RunPlughost.h"
#include "tests/support/BleedScene.h"
#include "tests/support/DrumletSamples.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/MidiFile.h"

using namespace lv2test;

namespace {

// Silent blocks before the file: the sample the first one asks for is loaded by the worker after it
// and handed to the plug-in after the second.
constexpr uint32_t kLeadFrames = 2 * kBlock;
constexpr float kHitNote = 37.0f;  // C#1

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// The channels of a 32-bit float WAV file of any channel count; empty when it is none.
std::vector<std::vector<float>> readFloatWav(const std::string& path) {
    const std::vector<uint8_t> b = fileBytes(path);
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return {};
    uint32_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le(b, at + 4, 4);
        if (size > b.size() - at - 8) return {};
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            channels = le(b, at + 10, 2);
            bits = le(b, at + 22, 2);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && channels > 0 && bits == 32) {
            const size_t frames = size / (4 * channels);
            std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
            for (size_t f = 0; f < frames; ++f)
                for (uint32_t c = 0; c < channels; ++c)
                    std::memcpy(&out[c][f], b.data() + at + 8 + (f * channels + c) * 4, 4);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

bool writeChannels(const std::string& path, std::vector<std::vector<float>> channels) {
    plughost::Audio audio;
    audio.channels = std::move(channels);
    std::string error;
    EXPECT_TRUE(plughost::writeFloatWav(path, audio, &error)) << error;
    return error.empty();
}

// A render: each output channel and the frames of the hit notes' note-ons, both as the plug-in gave
// them (its latency not taken out).
struct Render {
    std::vector<std::vector<float>> out;
    std::vector<int64_t> hits;
};

// The four-channel file through the LV2 bundle: the settings of the scene's tests, "Key Margin" in dB
// (0 is off), the sample loaded during the lead-in.
Render renderLv2(LilvWorld* world, const std::string& fourChannels, const std::string& sample, float margin,
                 int64_t* latency) {
    Render r;
    const std::vector<std::vector<float>> channels = readFloatWav(fourChannels);
    EXPECT_EQ(channels.size(), 4u);
    if (channels.size() != 4) return r;
    Lv2Host lv2(world, "urn:morvane:lv2:Drumlet2");
    EXPECT_TRUE(lv2.ok());
    if (!lv2.ok()) return r;
    for (const auto& [symbol, value] : {std::pair<const char*, float>{"lookahead", 10.0f}, {"trigger_level", -40.0f},
                                        {"dry_level", 0.0f}, {"hit_note", kHitNote}, {"key_margin", margin}})
        lv2.setControl(symbol, value);
    lv2.addSample(sample);
    const size_t frames = kLeadFrames + channels[0].size();
    std::vector<std::vector<float>> block;
    r.out.assign(2, {});
    for (size_t done = 0; done < frames; done += kBlock) {
        if (done == kLeadFrames) lv2.playChannels(channels);
        lv2.run(block);
        for (size_t c = 0; c < 2; ++c) r.out[c].insert(r.out[c].end(), block[c].begin(), block[c].end());
        for (const auto& [frame, bytes] : lv2.sentMidi())
            if (bytes.size() == 3 && bytes[0] == 0x90 && bytes[1] == kHitNote && bytes[2] > 0)
                r.hits.push_back(static_cast<int64_t>(done) + frame);
    }
    for (auto& channel : r.out) channel.resize(frames);
    *latency = static_cast<int64_t>(lv2.control("latency"));
    return r;
}

// The drum's file through the CLAP build by plughost, the key's with --key when given, the same lead-in
// of silence before both, in blocks of the same size and with the latency left in.
Render renderClap(ScratchFolder& folder, const bleed::Scene& scene, const std::string& sample, const std::string& margin,
                  bool key) {
    const auto lead = [](const std::vector<float>& mono) {
        std::vector<float> channel(kLeadFrames, 0.0f);
        channel.insert(channel.end(), mono.begin(), mono.end());
        return std::vector<std::vector<float>>{channel, channel};
    };
    const std::string drum = folder.file("drum.wav"), keyFile = folder.file("key.wav"), out = folder.file("clap.wav"),
                      mid = folder.file("clap.mid");
    Render r;
    if (!writeChannels(drum, lead(scene.drum)) || !writeChannels(keyFile, lead(scene.key))) return r;
    const PlughostResult result = runPlughost(
        std::string("render ") + DRUMLET2_CLAP_PATH + " --in '" + drum + "'" + (key ? " --key '" + keyFile + "'" : "") +
        " --out '" + out + "' --sample '" + sample + "' --block " + std::to_string(kBlock) + " --raw-latency" +
        " --set 'Lookahead=10 ms' --set 'Trigger Level=-40 dB' --set 'Dry Level=0' --set 'Hit Note=C#1'" +
        " --set 'Key Margin=" + margin + "' --hits-out '" + mid + "'");
    EXPECT_EQ(result.status, 0) << result.output;
    r.out = readFloatWav(out);
    std::vector<plughost::TimedMidi> notes;
    std::string error;
    EXPECT_TRUE(plughost::readMidiFile(fileBytes(mid), notes, &error)) << error;
    for (const plughost::TimedMidi& n : notes)
        if (n.bytes[0] == 0x90 && n.bytes[2] > 0) r.hits.push_back(std::llround(n.seconds * scene.rate));
    return r;
}

// Whether a hit note starts within 2 ms of the stroke's onset in the scene (hits in frames of a render
// with the lead-in and the latency in it).
bool hitAt(const std::vector<int64_t>& hits, int64_t onset, int64_t latency, double rate) {
    for (int64_t hit : hits)
        if (std::llabs(hit - latency - static_cast<int64_t>(kLeadFrames) - onset) <= std::llround(0.002 * rate)) return true;
    return false;
}

// Hit notes as frames in an SMF of the render's tempo lie a tick (about a millisecond) from where
// the LV2 port sent them: the same hits are the same count, each within one tick.
void expectSameHits(const std::vector<int64_t>& lv2, const std::vector<int64_t>& clap, double rate) {
    ASSERT_EQ(lv2.size(), clap.size());
    for (size_t i = 0; i < lv2.size(); ++i) EXPECT_LE(std::llabs(lv2[i] - clap[i]), std::llround(0.0011 * rate)) << i;
}

}  // namespace

// With "Key Margin" at 6 dB the key refuses the bleed of the kick and the hi-hat, louder than the
// drum's soft strokes, and keeps those strokes, alone and on a kick; the CLAP build given the same key
// plays the same samples. With the margin off the key changes nothing: the bleed hits, and the render
// is the CLAP build's without a key.
TEST(Lv2KeyInput, AFourChannelFilesKeyRefusesTheBleedAsTheClapBuildsKeyDoes) {
    ScratchFolder folder;
    auto world = loadBundles();
    bleed::Scene scene(kRate, 1.5, 6.5);
    const std::vector<bleed::Probe> probes = bleed::probes(scene);
    const std::string four = folder.file("drum-key.wav"), sample = folder.file("click.wav");
    ASSERT_TRUE(writeChannels(four, {scene.drum, scene.drum, scene.key, scene.key}));
    std::vector<float> click(441);
    for (size_t i = 0; i < click.size(); ++i) click[i] = (i / 22) % 2 ? -0.5f : 0.5f;
    ASSERT_TRUE(drumlet::writeSampleFile(sample, {click}));

    struct Case {
        const char* what;
        float lv2Margin;
        const char* clapMargin;
        bool clapKey;
    };
    for (const Case& c : {Case{"margin 6 dB, the key on both", 6.0f, "6 dB", true},
                          Case{"margin off, the key on the LV2 bundle alone", 0.0f, "off", false}}) {
        SCOPED_TRACE(c.what);
        int64_t latency = -1;
        const Render lv2 = renderLv2(world.get(), four, sample, c.lv2Margin, &latency);
        const Render clap = renderClap(folder, scene, sample, c.clapMargin, c.clapKey);
        EXPECT_EQ(latency, std::llround(0.010 * kRate));
        ASSERT_EQ(clap.out.size(), 2u);
        EXPECT_TRUE(lv2.out == clap.out);
        expectSameHits(lv2.hits, clap.hits, kRate);
        for (const bleed::Probe& probe : probes) {
            SCOPED_TRACE(probe.what);
            EXPECT_EQ(hitAt(lv2.hits, probe.onset, latency, kRate), probe.own || c.lv2Margin == 0.0f);
        }
    }
}
