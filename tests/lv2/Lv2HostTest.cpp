// The LV2 bundles driven through lilv as an LV2 host drives them, against the VST build driven by
// plughost's host: MIDI notes and samples loaded through patch messages and the worker, the state
// saved with the samples and found again after the project folder moved, and the transport.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "trigger/engine/DetectorHistory.h"

#include "tests/support/DrumletSamples.h"
#include "tests/support/LoadPlugin.h"

#include "tests/lv2/Lv2HostRig.h"

#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/TriggerParams.h"

namespace fs = std::filesystem;
using namespace lv2test;

namespace {

// Renders through the VST build: silent input, blocks of kBlock, the notes at their frames.
std::vector<float> renderVst(plughost::PluginInstance& vst, int blocks, const std::function<void(int)>& beforeBlock) {
    std::vector<float> all;
    std::vector<std::vector<float>> in(2, std::vector<float>(kBlock, 0.0f)), out(2, std::vector<float>(kBlock, 0.0f));
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    for (int b = 0; b < blocks; ++b) {
        beforeBlock(b);
        vst.processReplacing(inputs, outputs, kBlock);
        for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
    }
    return all;
}

VstMidiEvent noteOn(int32 frame, uint8_t key, uint8_t velocity) {
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = frame;
    e.midiData[0] = static_cast<char>(0x90);
    e.midiData[1] = static_cast<char>(key);
    e.midiData[2] = static_cast<char>(velocity);
    return e;
}

std::vector<std::vector<float>> kickWave() {
    std::vector<float> wave(4000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<float>(std::sin(0.02 * i * (1.0 + 2000.0 / (i + 200.0))) * std::exp(-0.001 * i));
    return {wave};
}

bool audible(const std::vector<float>& samples) {
    for (float s : samples)
        if (std::fabs(s) > 0.01f) return true;
    return false;
}

class Lv2HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = loadBundles();
        dir = fs::path(::testing::TempDir()) / ("lv2-host-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure() && !std::getenv("KEEP_LV2_STATE")) fs::remove_all(dir);
    }

    std::unique_ptr<LilvWorld, WorldDeleter> world;
    fs::path dir;
};

TEST_F(Lv2HostTest, SampleFromPatchMessagePlaysMidiNotesAsTheVstBuild) {
    const std::string kick = (dir / "kick.wav").string();
    ASSERT_TRUE(drumlet::writeSampleFile(kick, kickWave()));

    Lv2Host lv2(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(lv2.ok());
    lv2.addSample(kick);
    std::vector<std::vector<float>> ignored;
    lv2.run(ignored);  // the worker loads it after this block
    lv2.midi(100, 0x90, 36, 100);
    lv2.midi(400, 0x80, 36, 0);
    std::vector<float> fromLv2 = lv2.render(1);
    lv2.midi(7, 0x90, 38, 40);
    const std::vector<float> rest = lv2.render(7);
    fromLv2.insert(fromLv2.end(), rest.begin(), rest.end());

    auto vst = loadPlugin(DRUMLET2_PATH, static_cast<float>(kRate), kBlock);
    ASSERT_TRUE(vst);
    ASSERT_TRUE(drumlet::loadSamples(*vst, {kick}));
    std::vector<std::vector<float>> in(2, std::vector<float>(kBlock, 0.0f)), out = in;
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    vst->processReplacing(inputs, outputs, kBlock);  // the block in which the LV2 side loaded
    const std::vector<float> fromVst = renderVst(*vst, 8, [&](int b) {
        if (b == 0) {
            VstMidiEvent off = noteOn(400, 36, 0);
            off.midiData[0] = static_cast<char>(0x80);
            vst->sendEvents({noteOn(100, 36, 100), off});
        }
        if (b == 1) vst->sendEvents({noteOn(7, 38, 40)});
    });
    EXPECT_TRUE(audible(fromVst));
    EXPECT_EQ(fromLv2, fromVst);
    // The meters for the editor: the detector's level and the hit's, after every block.
    EXPECT_EQ(lv2.liveValues().size(), 2u);
}

TEST_F(Lv2HostTest, DrumletsHitNotesComeOutOfItsMidiPort) {
    Lv2Host lv2(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(lv2.ok());
    const std::string hitNote = lv2.controlByName("Hit Note");
    ASSERT_FALSE(hitNote.empty());
    lv2.setControl(hitNote, 36.0f);  // a note number
    // A MIDI note in triggers a hit, which goes out as "Hit Note" at the note's velocity.
    lv2.midi(100, 0x90, 40, 100);
    std::vector<std::vector<float>> ignored;
    lv2.run(ignored);
    using Sent = std::vector<std::pair<int64_t, std::vector<uint8_t>>>;
    EXPECT_EQ(lv2.sentMidi(), (Sent{{100, {0x90, 36, 100}}}));
    lv2.midi(30, 0x80, 40, 0);
    lv2.run(ignored);
    EXPECT_EQ(lv2.sentMidi(), (Sent{{30, {0x80, 36, 0}}}));
}

// A burst every `spacing` frames, as a drum track with plain hits.
std::vector<float> burstTrack(int frames, int spacing) {
    std::vector<float> track(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const int t = i % spacing;
        track[static_cast<size_t>(i)] = 0.9f * std::exp(-t / 300.0f) * std::sin(0.05f * t);
    }
    return track;
}

TEST_F(Lv2HostTest, DetectorHistoryOfAPlayedTrackGoesOutAfterEachBlock) {
    Lv2Host lv2(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(lv2.ok());
    constexpr int kSpacing = 11025;  // a hit every quarter second, 20 columns of 12.5 ms
    lv2.play(burstTrack(2 * 44100, kSpacing));
    std::vector<uint32_t> columns;
    std::vector<std::vector<float>> ignored;
    for (uint32_t done = 0; done < 2 * 44100; done += kBlock) {
        lv2.run(ignored);
        const std::vector<uint32_t> words = lv2.liveWords();
        columns.insert(columns.end(), words.begin(), words.end());
    }
    EXPECT_NEAR(static_cast<double>(columns.size()), 160.0, 1.0);
    std::vector<size_t> hits;
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c] & DetectorHistory::kHitStart) hits.push_back(c);
    ASSERT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits.front(), 0u);
    for (size_t k = 1; k < hits.size(); ++k) EXPECT_NEAR(static_cast<double>(hits[k] - hits[k - 1]), 20.0, 1.0) << k;
    EXPECT_GT(DetectorHistory::hitPeakOf(columns[hits[3]]), 0.5f);
}

TEST_F(Lv2HostTest, TheEditorsAuditionPlaysTheSampleFromPressToRelease) {
    // A second of a tone, in "gate" mode, where a hit's end stops the sample.
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    const std::string path = (dir / "tone.wav").string();
    ASSERT_TRUE(drumlet::writeSampleFile(path, {tone}));
    // Held over blocks, and a click whose press and release come in one block: the press holds
    // for that block, the release takes the next.
    for (const bool oneBlock : {false, true}) {
        SCOPED_TRACE(oneBlock);
        Lv2Host lv2(world.get(), "urn:morvane:lv2:Drumlet2");
        ASSERT_TRUE(lv2.ok());
        lv2.setControl(lv2.controlByName("Play Mode"), 0.0f);
        lv2.addSample(path);
        lv2.render(1);
        EXPECT_FALSE(audible(lv2.render(2)));
        lv2.editorRequest(1.0f);
        if (oneBlock) lv2.editorRequest(0.0f);
        EXPECT_TRUE(audible(lv2.render(1)));
        if (!oneBlock) {
            EXPECT_TRUE(audible(lv2.render(20)));
            lv2.editorRequest(0.0f);
        }
        // Released: past the hold time (40 ms, 4 blocks) and the fade, the tone has stopped.
        lv2.render(10);
        EXPECT_FALSE(audible(lv2.render(4)));
    }
}

TEST_F(Lv2HostTest, PrickelsCurrentStepGoesOutAfterEachBlock) {
    Lv2Host lv2(world.get(), "urn:morvane:lv2:Prickel");
    ASSERT_TRUE(lv2.ok());
    std::vector<std::vector<float>> ignored;
    lv2.run(ignored);
    EXPECT_EQ(lv2.liveValues(), std::vector<float>{-1.0f});  // no transport yet
    lv2.position(120.0, 0.0, 1.0);
    std::vector<float> steps;
    for (int b = 0; b < 200; ++b) {
        lv2.run(ignored);
        const std::vector<float> values = lv2.liveValues();
        ASSERT_EQ(values.size(), 1u);
        if (steps.empty() || steps.back() != values[0]) steps.push_back(values[0]);
    }
    // 200 blocks of 512 at 120 beats a minute: 4.6 beats, each step a sixteenth.
    ASSERT_GE(steps.size(), 16u);
    for (size_t k = 0; k < 16; ++k) EXPECT_EQ(steps[k], static_cast<float>(k));
    // Stopped: the sequencer takes a transport that stays where it is as stopped.
    lv2.position(120.0, 8.0, 0.0);
    lv2.run(ignored);
    lv2.run(ignored);
    EXPECT_EQ(lv2.liveValues(), std::vector<float>{-1.0f});
}

TEST_F(Lv2HostTest, StateFindsItsSamplesAfterTheProjectMoved) {
    const fs::path project = dir / "project", moved = dir / "moved";
    fs::create_directories(project);
    const std::string kick = (project / "kick.wav").string();
    ASSERT_TRUE(drumlet::writeSampleFile(kick, kickWave()));
    auto playNote = [](Lv2Host& host) {
        host.midi(0, 0x90, 36, 90);
        return host.render(6);
    };

    std::vector<float> before;
    {
        Lv2Host lv2(world.get(), "urn:morvane:lv2:Drumlet2");
        ASSERT_TRUE(lv2.ok());
        lv2.setControl("wet_level", 150.0f);
        lv2.addSample(kick);
        lv2.render(1);
        before = playNote(lv2);
        LilvState* state = lv2.save(project.string());
        ASSERT_TRUE(state);
        ASSERT_EQ(lilv_state_save(world.get(), &lv2.map, &lv2.unmap, state, nullptr, project.c_str(), "state.ttl"), 0);
        lilv_state_free(state);
    }
    ASSERT_TRUE(audible(before));
    fs::rename(project, moved);

    Lv2Host restored(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(restored.ok());
    LilvState* state = lilv_state_new_from_file(world.get(), &restored.map, nullptr, (moved / "state.ttl").c_str());
    ASSERT_TRUE(state);
    restored.restore(state);
    lilv_state_free(state);
    restored.render(1);  // as the first instance played a block before the note
    EXPECT_EQ(playNote(restored), before);
}

// The plug-in's state as a host keeps it, by key: each property's type and bytes.
using StoredState = std::map<LV2_URID, std::pair<uint32_t, std::vector<uint8_t>>>;

const LV2_State_Interface* stateInterface(Lv2Host& host) {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(host.instance, LV2_STATE__interface));
}

StoredState storeState(Lv2Host& host) {
    const LV2_State_Interface* state = stateInterface(host);
    StoredState stored;
    auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        (*static_cast<StoredState*>(h))[key] = {type, std::vector<uint8_t>(bytes, bytes + size)};
        return LV2_STATE_SUCCESS;
    };
    EXPECT_EQ(state->save(lilv_instance_get_handle(host.instance), store, &stored, 0, nullptr), LV2_STATE_SUCCESS);
    return stored;
}

void restoreState(Lv2Host& host, const StoredState& stored) {
    const LV2_State_Interface* state = stateInterface(host);
    auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
        const auto& from = *static_cast<const StoredState*>(h);
        const auto found = from.find(key);
        if (found == from.end()) return nullptr;
        *size = found->second.second.size();
        *type = found->second.first;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.second.data();
    };
    EXPECT_EQ(state->restore(lilv_instance_get_handle(host.instance), retrieve, const_cast<StoredState*>(&stored), 0, nullptr),
              LV2_STATE_SUCCESS);
}

// A state without the port units mark was saved while the ports were read off display texts: the
// port values a host keeps beside it are in those units (a frequency a fraction of the rate, Hit
// Note the plain 0..1 value, Peak Q as its display rounded it). Restored with them, the plug-in plays
// what the chunk holds, hit for hit, and saves the state unmarked again, so that the host's values
// are not taken for the ports' own after the next load. In a marked state a port the host moved
// after the plug-in last ran is applied.
TEST_F(Lv2HostTest, AStateWithoutThePortUnitsMarkPlaysWhatItsChunkHolds) {
    // Bursts at 3.3 kHz, where the peak filter's default frequency lies: the filter decides the hits'
    // velocities.
    std::vector<float> track(kBlock * 24);
    for (size_t i = 0; i < track.size(); ++i) {
        const size_t t = i % 4000;
        track[i] = 0.5f * std::exp(-static_cast<float>(t) / 400.0f) * std::sin(0.47f * static_cast<float>(t));
    }
    using Hits = std::vector<std::pair<int64_t, std::vector<uint8_t>>>;
    auto play = [&](Lv2Host& host, Hits& hits) {
        host.play(track);
        std::vector<float> all;
        std::vector<std::vector<float>> out;
        for (int b = 0; b < 24; ++b) {
            host.run(out);
            for (const auto& [frame, bytes] : host.sentMidi()) hits.emplace_back(b * kBlock + frame, bytes);
            for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
        }
        return all;
    };
    const std::vector<std::pair<const char*, float>> settings = {{"hit_note", 38.0f}, {"peak_gain", 9.0f}, {"dry_level", 40.0f}};
    Lv2Host saved(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(saved.ok());
    for (const auto& [symbol, value] : settings) saved.setControl(symbol, value);
    saved.render(1);
    const StoredState marked = storeState(saved);
    const LV2_URID mark = saved.urid("urn:morvane:lv2:Drumlet2#portUnits");
    ASSERT_EQ(marked.count(mark), 1u);
    StoredState earlier = marked;
    earlier.erase(mark);

    // What the saved instance plays: its state restored beside the ports it had.
    Lv2Host reference(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(reference.ok());
    for (const auto& [symbol, value] : settings) reference.setControl(symbol, value);
    restoreState(reference, marked);
    Hits referenceHits;
    const std::vector<float> referenceAudio = play(reference, referenceHits);
    ASSERT_FALSE(referenceHits.empty());
    for (const auto& [frame, bytes] : referenceHits) ASSERT_EQ(bytes.at(1), 38) << frame;

    Lv2Host fromEarlier(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(fromEarlier.ok());
    for (const auto& [symbol, value] : std::vector<std::pair<const char*, float>>{
             {"hit_note", 39.0f / 128.0f}, {"peak_freq", 0.0755102f}, {"highcut_freq", 0.5011338f}, {"peak_q", 0.51f},
             {"peak_gain", 9.0f}, {"dry_level", 40.0f}})
        fromEarlier.setControl(symbol, value);
    restoreState(fromEarlier, earlier);
    Hits earlierHits;
    EXPECT_EQ(play(fromEarlier, earlierHits), referenceAudio);
    EXPECT_EQ(earlierHits, referenceHits);
    EXPECT_EQ(storeState(fromEarlier).count(mark), 0u);

    Lv2Host moved(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(moved.ok());
    for (const auto& [symbol, value] : settings) moved.setControl(symbol, value);
    moved.setControl("hit_note", 40.0f);
    restoreState(moved, marked);
    Hits movedHits;
    play(moved, movedHits);
    ASSERT_EQ(movedHits.size(), referenceHits.size());
    for (const auto& [frame, bytes] : movedHits) EXPECT_EQ(bytes.at(1), 40) << frame;
}

// A frequency the host sets in Hz plays at that frequency: with the peak filter on and the filtered
// detector listened to, the LV2 ports in Hz and dB render exactly what the VST 2.x build renders at
// the values the parameter table gives for the same Hz and dB, at 44.1 and at 48 kHz.
TEST_F(Lv2HostTest, FrequenciesInHertzPlayAsTheVstBuildAtTheSameFrequency) {
    const core::ParamTable& table = triggerParamTable();
    for (double rate : {44100.0, 48000.0}) {
        const core::ParamContext context{rate, 0};
        Lv2Host lv2(world.get(), "urn:morvane:lv2:Drumlet2", rate);
        ASSERT_TRUE(lv2.ok());
        lv2.setControl("filter_listen", 1.0f);
        lv2.setControl("peak_freq", 1000.0f);
        lv2.setControl("peak_gain", 12.0f);
        lv2.setControl("peak_q", 0.5f);
        lv2.setControl("lowcut_freq", 100.0f);
        lv2.setControl("highcut_freq", 5000.0f);
        const std::vector<float> track = burstTrack(kBlock * 12, 1500);
        lv2.play(track);
        const std::vector<float> fromLv2 = lv2.render(12);

        auto vst = loadPlugin(DRUMLET2_PATH, static_cast<float>(rate), kBlock);
        ASSERT_TRUE(vst);
        vst->setParam(kFilterListen, 1.0f);
        vst->setParam(kPeakFreq, table[kPeakFreq].fromReal(1000.0f, context));
        vst->setParam(kPeakGain, table[kPeakGain].fromReal(12.0f, context));
        vst->setParam(kPeakQ, table[kPeakQ].fromReal(0.5f, context));
        vst->setParam(kLowCutFreq, table[kLowCutFreq].fromReal(100.0f, context));
        vst->setParam(kHighCutFreq, table[kHighCutFreq].fromReal(5000.0f, context));
        std::vector<float> fromVst;
        std::vector<std::vector<float>> in(2, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        for (int b = 0; b < 12; ++b) {
            for (int c = 0; c < 2; ++c) std::copy_n(track.begin() + b * kBlock, kBlock, in[c].begin());
            vst->processReplacing(inputs, outputs, kBlock);
            for (const auto& channel : out) fromVst.insert(fromVst.end(), channel.begin(), channel.end());
        }
        EXPECT_TRUE(audible(fromVst));
        EXPECT_EQ(fromLv2, fromVst) << "at " << rate;
        // The display of the VST build names the same frequency ("1000" just under 1 kHz, "1.00" kHz).
        char text[32] = {};
        vst->dispatch(effGetParamDisplay, kPeakFreq, 0, text);
        EXPECT_TRUE(std::string(text) == "1.00" || std::string(text) == "1000") << text << " at " << rate;
    }
}

TEST_F(Lv2HostTest, PrickelFollowsTheHostTransportAsTheVstBuild) {
    Lv2Host lv2(world.get(), "urn:morvane:lv2:Prickel");
    ASSERT_TRUE(lv2.ok());
    lv2.setControl("level_0", 1.0f);
    lv2.setControl("level_4", 0.5f);
    lv2.setControl("loop_len", 8.0f);
    lv2.position(140.0, 2.0, 1.0);
    const std::vector<float> fromLv2 = lv2.render(40);

    auto vst = loadPlugin(PRICKEL_PATH, static_cast<float>(kRate), kBlock);
    ASSERT_TRUE(vst);
    vst->setParam(0, 1.0f);
    vst->setParam(4, 0.5f);
    vst->setParam(vst->findParam("Loop Len"), 7.0f / 31.0f);
    vst->transport.tempo = 140.0;
    vst->transport.locate(2.0, kRate);
    const std::vector<float> fromVst = renderVst(*vst, 40, [](int) {});
    EXPECT_TRUE(audible(fromVst));
    ASSERT_EQ(fromLv2.size(), fromVst.size());
    size_t first = 0;
    while (first < fromLv2.size() && fromLv2[first] == fromVst[first]) ++first;
    EXPECT_EQ(first, fromLv2.size()) << "first difference at " << first << ": " << fromLv2[first] << " against " << fromVst[first];
}

}  // namespace

namespace {

// The test bundle of a VST plug-in that echoes its MIDI an octave up and reports the latency it is set to.
std::unique_ptr<LilvWorld, WorldDeleter> midiEchoWorld() {
    std::unique_ptr<LilvWorld, WorldDeleter> world(lilv_world_new());
    LilvNode* bundle = lilv_new_uri(world.get(), "file://" LV2_TEST_BUNDLES_DIR "/MidiEcho.lv2/");
    lilv_world_load_bundle(world.get(), bundle);
    lilv_node_free(bundle);
    return world;
}

// What a plug-in reports and sends reaches the host: its latency on the latency port as it changes,
// its MIDI on the event output at the frames it names.
TEST(Lv2Adapter, LatencyAndMidiTheVstPluginSendsReachTheHost) {
    const auto world = midiEchoWorld();
    Lv2Host lv2(world.get(), "urn:morvane:lv2:MidiEcho");
    ASSERT_TRUE(lv2.ok());
    EXPECT_EQ(lv2.symbol(lv2.latencyPort()), "latency");
    EXPECT_EQ(lv2.controlByName("Latency"), "latency_0");

    std::vector<std::vector<float>> out;
    lv2.run(out);
    EXPECT_EQ(lv2.control("latency"), 0.0f);
    lv2.setControl("latency_0", 32.0f);
    lv2.midi(10, 0x90, 36, 100);
    lv2.midi(300, 0x80, 36, 0);
    lv2.run(out);
    EXPECT_EQ(lv2.control("latency"), 32.0f);
    const std::vector<std::pair<int64_t, std::vector<uint8_t>>> sent = lv2.sentMidi();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, 10);
    EXPECT_EQ(sent[0].second, (std::vector<uint8_t>{0x90, 48, 100}));
    EXPECT_EQ(sent[1].first, 300);
    EXPECT_EQ(sent[1].second, (std::vector<uint8_t>{0x80, 48, 0}));
}

// A chunk larger than any one buffer on its way (event ports, the worker's queue) arrives whole,
// sent whole or in parts as the editor sends it; one that cannot arrive whole is not loaded, and the
// editor is shown the chunk the plug-in holds.
TEST(Lv2Adapter, ChunksOfAnySizeArriveWholeOrNotAtAll) {
    const auto world = midiEchoWorld();
    Lv2Host lv2(world.get(), "urn:morvane:lv2:MidiEcho");
    ASSERT_TRUE(lv2.ok());
    auto pattern = [](size_t size, int seed) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) + i / 251) & 0xFF);
        return bytes;
    };
    std::vector<std::vector<float>> ignored;
    // The chunk the plug-in holds, as the editor asks for it (the answer comes a block later).
    auto held = [&] {
        lv2.chunkMessage({});
        lv2.run(ignored);
        lv2.run(ignored);
        return lv2.sentChunk();
    };
    auto sendInParts = [&](const std::vector<uint8_t>& chunk, size_t skipped) {
        for (size_t k = 0, at = 0; at < chunk.size(); ++k, at += 2048) {
            const size_t size = std::min<size_t>(2048, chunk.size() - at);
            if (k != skipped)
                lv2.chunkMessage(std::vector<uint8_t>(chunk.begin() + static_cast<std::ptrdiff_t>(at),
                                                      chunk.begin() + static_cast<std::ptrdiff_t>(at + size)),
                                 static_cast<int32_t>(at), static_cast<int32_t>(chunk.size()));
            lv2.run(ignored);
        }
    };
    EXPECT_EQ(held(), (std::vector<uint8_t>{'e', 'c', 'h', 'o'}));

    const std::vector<uint8_t> whole = pattern(20000, 1);
    lv2.chunkMessage(whole);
    lv2.run(ignored);
    EXPECT_EQ(held(), whole);

    const std::vector<uint8_t> parts = pattern(9000, 2);
    sendInParts(parts, 99);
    EXPECT_EQ(held(), parts);

    // A part lost on the way: nothing of the new chunk is loaded, and the plug-in's goes to the editor.
    sendInParts(pattern(9000, 3), 2);
    EXPECT_EQ(lv2.sentChunk(), parts);
    EXPECT_EQ(held(), parts);

    // The host's queue refuses the jobs: the same, once it takes one again.
    lv2.refuseWork = true;
    lv2.chunkMessage(pattern(5000, 4));
    lv2.run(ignored);
    lv2.refuseWork = false;
    lv2.run(ignored);
    lv2.run(ignored);
    EXPECT_EQ(lv2.sentChunk(), parts);
    EXPECT_EQ(held(), parts);
}

}  // namespace
