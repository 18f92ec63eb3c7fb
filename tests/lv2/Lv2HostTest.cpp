// The LV2 bundles driven through lilv as an LV2 host drives them, against the VST build driven by
// plughost's host: MIDI notes and samples loaded through patch messages and the worker, the state
// saved with the samples and found again after the project folder moved, and the transport.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/DrumletSamples.h"
#include "tests/support/LoadPlugin.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;

class Lv2Host {
public:
    Lv2Host(LilvWorld* world, const std::string& uri) : world(world) {
        map.handle = this;
        map.map = [](LV2_URID_Map_Handle h, const char* u) { return static_cast<Lv2Host*>(h)->urid(u); };
        unmap.handle = this;
        unmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) {
            auto* self = static_cast<Lv2Host*>(h);
            return id > 0 && id <= self->names.size() ? self->names[id - 1].c_str() : static_cast<const char*>(nullptr);
        };
        schedule.handle = this;
        schedule.schedule_work = [](LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
            auto* self = static_cast<Lv2Host*>(h);
            const auto* bytes = static_cast<const uint8_t*>(data);
            self->work.emplace_back(bytes, bytes + size);
            return LV2_WORKER_SUCCESS;
        };
        mapFeature = {LV2_URID__map, &map};
        unmapFeature = {LV2_URID__unmap, &unmap};
        scheduleFeature = {LV2_WORKER__schedule, &schedule};
        features = {&mapFeature, &unmapFeature, &scheduleFeature, nullptr};

        LilvNode* node = lilv_new_uri(world, uri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        if (!plugin) return;
        instance = lilv_plugin_instantiate(plugin, kRate, features.data());
        if (!instance) return;
        const uint32_t count = lilv_plugin_get_num_ports(plugin);
        std::vector<float> defaults(count);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        controls.assign(count, 0.0f);
        LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
        for (uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            symbols[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = i;
            if (lilv_port_is_a(plugin, port, audioClass)) {
                (lilv_port_is_a(plugin, port, inputClass) ? audioIn : audioOut).push_back(i);
            } else if (lilv_port_is_a(plugin, port, controlClass)) {
                controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(instance, i, &controls[i]);
            }
        }
        lilv_node_free(audioClass);
        lilv_node_free(controlClass);
        lilv_node_free(inputClass);
        lilv_instance_connect_port(instance, symbols.at("events_in"), eventsIn.data());
        lilv_instance_connect_port(instance, symbols.at("events_out"), eventsOut.data());
        if (symbols.count("midi_in")) lilv_instance_connect_port(instance, symbols.at("midi_in"), midiIn.data());
        if (symbols.count("midi_out")) lilv_instance_connect_port(instance, symbols.at("midi_out"), midiOut.data());
        workInterface = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
        lilv_instance_activate(instance);
        startEvents();
    }

    ~Lv2Host() {
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    bool ok() const { return instance != nullptr; }
    LV2_URID urid(const char* uri) {
        auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        names.emplace_back(uri);
        return ids[uri] = static_cast<LV2_URID>(names.size());
    }
    void setControl(const std::string& symbol, float value) { controls.at(symbols.at(symbol)) = value; }
    float control(const std::string& symbol) const { return controls.at(symbols.at(symbol)); }
    uint32_t latencyPort() const { return symbols.at("latency"); }
    std::string symbol(uint32_t index) const {
        return lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, index)));
    }
    // The symbol of the control port with this name.
    std::string controlByName(const std::string& name) const {
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            LilvNode* portName = lilv_port_get_name(plugin, port);
            const bool same = name == lilv_node_as_string(portName);
            lilv_node_free(portName);
            if (same) return symbol(i);
        }
        return "";
    }
    // The float vector of the last "live" object on the last block's event output.
    std::vector<float> liveValues() {
        std::vector<float> found;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
            if (ev->body.type != urid(LV2_ATOM__Object)) continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (object->body.otype != urid("urn:morvane:lv2:Drumlet2#live")) continue;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(object, urid(LV2_PATCH__value), &value, 0);
            if (!value || value->type != urid(LV2_ATOM__Vector)) continue;
            const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(value);
            const auto* first = reinterpret_cast<const float*>(vector + 1);
            found.assign(first, first + (vector->atom.size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float));
        }
        return found;
    }
    // The MIDI events of the last block's MIDI output, with their frames.
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> sentMidi() {
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> found;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(midiOut.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
            if (ev->body.type != urid(LV2_MIDI__MidiEvent)) continue;
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
            found.emplace_back(ev->time.frames, std::vector<uint8_t>(bytes, bytes + ev->body.size));
        }
        return found;
    }

    // Events for the next block.
    void midi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        const uint8_t bytes[3] = {status, data1, data2};
        lv2_atom_forge_frame_time(&midiForge, frame);
        lv2_atom_forge_atom(&midiForge, 3, urid(LV2_MIDI__MidiEvent));
        lv2_atom_forge_write(&midiForge, bytes, 3);
    }
    void addSample(const std::string& path) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &frame, 0, urid(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urid("urn:morvane:lv2:Drumlet2#sample"));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__value));
        lv2_atom_forge_path(&forge, path.c_str(), static_cast<uint32_t>(path.size() + 1));
        lv2_atom_forge_pop(&forge, &frame);
    }
    void position(double bpm, double beat, double speed) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &frame, 0, urid(LV2_TIME__Position));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&forge, static_cast<float>(bpm));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__bar));
        lv2_atom_forge_long(&forge, static_cast<int64_t>(beat / 4.0));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__barBeat));
        lv2_atom_forge_float(&forge, static_cast<float>(std::fmod(beat, 4.0)));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatsPerBar));
        lv2_atom_forge_float(&forge, 4.0f);
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatUnit));
        lv2_atom_forge_int(&forge, 4);
        lv2_atom_forge_key(&forge, urid(LV2_TIME__speed));
        lv2_atom_forge_float(&forge, static_cast<float>(speed));
        lv2_atom_forge_pop(&forge, &frame);
    }

    // One block of silent input; the worker's jobs run after it, as a host's worker thread would.
    void run(std::vector<std::vector<float>>& out) {
        std::vector<std::vector<float>> in(audioIn.size(), std::vector<float>(kBlock, 0.0f));
        out.assign(audioOut.size(), std::vector<float>(kBlock, 0.0f));
        for (size_t c = 0; c < audioIn.size(); ++c) lilv_instance_connect_port(instance, audioIn[c], in[c].data());
        for (size_t c = 0; c < audioOut.size(); ++c) lilv_instance_connect_port(instance, audioOut[c], out[c].data());
        for (auto* out : {&eventsOut, &midiOut}) {
            reinterpret_cast<LV2_Atom*>(out->data())->size = static_cast<uint32_t>(out->size() * 8 - sizeof(LV2_Atom));
            reinterpret_cast<LV2_Atom*>(out->data())->type = urid(LV2_ATOM__Chunk);
        }
        lilv_instance_run(instance, kBlock);
        for (const auto& job : work)
            if (workInterface) workInterface->work(lilv_instance_get_handle(instance), respond, this, static_cast<uint32_t>(job.size()), job.data());
        work.clear();
        startEvents();
    }

    std::vector<float> render(int blocks) {
        std::vector<float> all;
        std::vector<std::vector<float>> out;
        for (int b = 0; b < blocks; ++b) {
            run(out);
            for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
        }
        return all;
    }

    LilvState* save(const std::string& dir) {
        return lilv_state_new_from_instance(plugin, instance, &map, nullptr, dir.c_str(), dir.c_str(), dir.c_str(),
                                            portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    }
    void restore(const LilvState* state) { lilv_state_restore(state, instance, setPortValue, this, 0, features.data()); }

    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    LV2_URID_Map map;
    LV2_URID_Unmap unmap;

private:
    void startEvents() {
        lv2_atom_forge_init(&forge, &map);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(eventsIn.data()), eventsIn.size() * 8);
        lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
        lv2_atom_forge_init(&midiForge, &map);
        lv2_atom_forge_set_buffer(&midiForge, reinterpret_cast<uint8_t*>(midiIn.data()), midiIn.size() * 8);
        lv2_atom_forge_sequence_head(&midiForge, &midiFrame, 0);
    }

    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

    static const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
        auto* self = static_cast<Lv2Host*>(data);
        auto found = self->symbols.find(symbol);
        if (found == self->symbols.end()) return nullptr;
        *size = sizeof(float);
        *type = self->urid(LV2_ATOM__Float);
        return &self->controls[found->second];
    }
    static void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
        auto* self = static_cast<Lv2Host*>(data);
        auto found = self->symbols.find(symbol);
        if (found != self->symbols.end() && size == sizeof(float)) std::memcpy(&self->controls[found->second], value, sizeof(float));
    }

    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> names;
    LV2_Worker_Schedule schedule;
    LV2_Feature mapFeature, unmapFeature, scheduleFeature;
    std::vector<const LV2_Feature*> features;
    const LV2_Worker_Interface* workInterface = nullptr;
    std::vector<std::vector<uint8_t>> work;
    std::map<std::string, uint32_t> symbols;
    std::vector<uint32_t> audioIn, audioOut;
    std::vector<float> controls;
    std::vector<uint64_t> eventsIn = std::vector<uint64_t>(4096), eventsOut = std::vector<uint64_t>(4096);
    std::vector<uint64_t> midiIn = std::vector<uint64_t>(4096), midiOut = std::vector<uint64_t>(4096);
    LV2_Atom_Forge forge, midiForge;
    LV2_Atom_Forge_Frame sequenceFrame, midiFrame;
};

struct WorldDeleter {
    void operator()(LilvWorld* w) const { lilv_world_free(w); }
};

std::unique_ptr<LilvWorld, WorldDeleter> loadBundles() {
    LilvWorld* world = lilv_world_new();
    for (const char* name : {"Drumlet2.lv2/", "Prickel.lv2/"}) {
        const std::string path = "file://" + std::string(LV2_BUNDLES_DIR) + "/" + name;
        LilvNode* bundle = lilv_new_uri(world, path.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    return std::unique_ptr<LilvWorld, WorldDeleter>(world);
}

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
    lv2.setControl(hitNote, 37.0f / 128.0f);  // note 36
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

// What a plug-in reports and sends reaches the host: its latency on the latency port as it changes,
// its MIDI on the event output at the frames it names.
TEST(Lv2Adapter, LatencyAndMidiTheVstPluginSendsReachTheHost) {
    std::unique_ptr<LilvWorld, WorldDeleter> world(lilv_world_new());
    LilvNode* bundle = lilv_new_uri(world.get(), "file://" LV2_TEST_BUNDLES_DIR "/MidiEcho.lv2/");
    lilv_world_load_bundle(world.get(), bundle);
    lilv_node_free(bundle);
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

}  // namespace
