// Drumlet2's "learn" in its LV2 UI, which keeps an instance of its own apart from the audio (run under
// Xvfb; skipped without a display or xdotool). The UI is opened on the display against an audio
// instance run through lilv, the button pressed with the mouse; what each side sends is handed to the
// other as a host would. Beside them a plain TriggerEffect, given the same blocks and learning as an
// in-process editor does, tells what the audio instance should describe, learn and do; an in-process
// editor drawn headless tells what the status beside the button should look like.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lv2/PortLayout.h"
#include "lv2/PortParams.h"
#include "tests/lv2/Lv2HostRig.h"
#include "tests/lv2/StablePixels.h"
#include "tests/support/DrumletEditorRig.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SnareTrack.h"
#include "trigger/editor/CTextDisplay.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/engine/TriggerChunkCodec.h"
#include "trigger/engine/TriggerEffect.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace snare_track;
using lv2test::kBlock;

const char* const kUri = "urn:morvane:lv2:Drumlet2";
const PortLayout kPorts{2, 2, kTriggerParamCount, true, true};
constexpr int kStatusX = 269, kStatusY = 164, kStatusWidth = 71, kStatusHeight = 12;  // beside "learn"
constexpr int kLearnX = 249, kLearnY = 170;                                            // the button's middle

struct Written {
    uint32_t port, size, format;
    std::vector<uint8_t> data;
    const LV2_Atom_Object* object() const { return reinterpret_cast<const LV2_Atom_Object*>(data.data()); }
};

// The floats of an object's vector under key; empty when it has none.
std::vector<float> floatsOf(lv2test::Lv2Host& host, const LV2_Atom_Object* object, LV2_URID key) {
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, key, &value, 0);
    if (!value || value->type != host.urid(LV2_ATOM__Vector)) return {};
    const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(value);
    if (vector->body.child_type != host.urid(LV2_ATOM__Float)) return {};
    const auto* first = reinterpret_cast<const float*>(vector + 1);
    return {first, first + (value->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float)};
}

// The bytes of an object's chunk under patch:value, and the property it sets.
std::vector<uint8_t> chunkOf(lv2test::Lv2Host& host, const LV2_Atom_Object* object, LV2_URID& property) {
    const LV2_Atom *key = nullptr, *value = nullptr;
    lv2_atom_object_get(object, host.urid(LV2_PATCH__property), &key, host.urid(LV2_PATCH__value), &value, 0);
    property = key && key->type == host.urid(LV2_ATOM__URID) ? reinterpret_cast<const LV2_Atom_URID*>(key)->body : 0;
    if (!value || value->type != host.urid(LV2_ATOM__Chunk)) return {};
    const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(value));
    return {bytes, bytes + value->size};
}

// The UI in a window of its own, with the audio host's URIDs; what it writes is kept.
class LearnUi {
public:
    LearnUi(Display* display, lv2test::Lv2Host& audio) : display(display) {
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 700, 300, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        handle = dlopen((std::string(LV2_BUNDLES_DIR) + "/Drumlet2.lv2/Drumlet2UI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2ui_descriptor"));
        descriptor = entry ? entry(0) : nullptr;
        if (!descriptor) return;
        parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
        mapFeature = {LV2_URID__map, &audio.map};
        const LV2_Feature* features[] = {&parentFeature, &mapFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate(descriptor, kUri, LV2_BUNDLES_DIR, write, this, &widget, features);
        window = static_cast<Window>(reinterpret_cast<uintptr_t>(widget));
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        eventTransfer = audio.urid(LV2_ATOM__eventTransfer);
    }
    ~LearnUi() {
        close();
        if (handle) dlclose(handle);
        XDestroyWindow(display, parent);
        XSync(display, False);
    }
    bool ok() const { return ui && idleInterface; }
    // As a host closes the window: the UI is cleaned up; what it wrote meanwhile stays.
    void close() {
        if (ui) descriptor->cleanup(ui);
        ui = nullptr;
    }
    void idle() {
        if (ui) idleInterface->idle(ui);
    }
    void control(uint32_t port, float value) {
        if (ui) descriptor->port_event(ui, port, sizeof value, 0, &value);
    }
    void notify(const std::vector<uint8_t>& atom) {
        if (ui) descriptor->port_event(ui, kPorts.notify(), static_cast<uint32_t>(atom.size()), eventTransfer, atom.data());
    }
    // The status's pixels, 0xRRGGBB each, once two readings agree.
    std::vector<uint32_t> status() {
        return stablePixels(display, window, kStatusX, kStatusY, kStatusWidth, kStatusHeight, [&] { idle(); });
    }

    Display* display;
    Window parent = 0, window = 0;
    std::vector<Written> written;

private:
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        static_cast<LearnUi*>(controller)->written.push_back({port, size, format, std::vector<uint8_t>(bytes, bytes + size)});
    }

    void* handle = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2_Feature parentFeature{}, mapFeature{};
    LV2_URID eventTransfer = 0;
};

// Drumlet2 in the test's process, given what the audio instance is given, block for block, and
// learning as the in-process editor does: its strokes, the model they teach and its detector's words.
struct Reference {
    TriggerEffect effect;
    std::vector<uint32_t> words;
    StrokeLearner learner;

    Reference() {
        effect.setSampleRate(static_cast<float>(lv2test::kRate));
        effect.setBlockSize(4096);  // as the adapter, without a block length from the host
        effect.activate();
    }
    void process(std::vector<float> in) {
        std::vector<float> left(kBlock), right(kBlock);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        core::Event sent[64];
        core::EventList out{sent, 0, 64};
        core::Transport transport;
        core::ProcessBlock block;
        block.frames = static_cast<int32>(kBlock);
        block.main = {inputs, 2};
        block.output = {outputs, 2};
        block.eventsOut = &out;
        block.transport = &transport;
        effect.process(block);
        uint32_t column[64];
        words.insert(words.end(), column, column + effect.detectorHistory.read(column, 64));
        StrokeQueue::Stroke stroke;
        while (effect.learnedStrokes.pop(stroke)) learner.add(stroke.features, stroke.strength);
    }
};

class Lv2UiLearn : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        world = lv2test::loadBundles();
        audio = std::make_unique<lv2test::Lv2Host>(world.get(), kUri);
        ASSERT_TRUE(audio->ok());
        TriggerEffect table;
        params = portParamsOf(table.parameterTable());
        ui = std::make_unique<LearnUi>(display, *audio);
        ASSERT_TRUE(ui->ok());
        // "Lookahead" at 10 ms and a level under the ghost notes, as the host sets them on both.
        setControl(kLookahead, 1.0f);
        setControl(kTriggerLevel, 0.02f);
        forward();
        restart();
    }
    void TearDown() override {
        ui.reset();
        audio.reset();
        if (display) XCloseDisplay(display);
    }

    // A parameter as a host sets it: the port on the audio instance, its value shown to the UI.
    void setControl(int index, float value) {
        const PortParam& p = params[static_cast<size_t>(index)];
        const float x = p.toPort(value, lv2test::kRate);
        audio->setControl(audio->symbol(kPorts.firstParam() + static_cast<uint32_t>(index)), x);
        ui->control(kPorts.firstParam() + static_cast<uint32_t>(index), x);
        reference.effect.setParameter(index, p.toPlugin(x, lv2test::kRate));
    }

    // What the UI wrote since the last time, to the audio instance for its next block.
    void forward() {
        for (; forwarded < ui->written.size(); ++forwarded) {
            const Written& w = ui->written[forwarded];
            ASSERT_EQ(w.port, kPorts.events());
            const LV2_Atom_Object* object = w.object();
            if (object->body.otype == audio->urid((std::string(kUri) + "#editor").c_str())) {
                const std::vector<float> values = floatsOf(*audio, object, audio->urid(LV2_PATCH__value));
                ASSERT_EQ(values.size(), 3u);
                requests.push_back(values);
            } else if (object->body.otype == audio->urid(LV2_PATCH__Set)) {
                LV2_URID property = 0;
                std::vector<uint8_t> bytes = chunkOf(*audio, object, property);
                if (property == audio->urid((std::string(kUri) + "#learned").c_str())) learned.push_back(bytes);
                if (property == audio->urid((std::string(kUri) + "#chunk").c_str())) ++chunksSent;
            }
            audio->message(w.data.data());
        }
    }

    // A block of the track (silence after it) through the audio instance and the reference; what the
    // audio instance sent to the UI, its idle, and what the UI wrote back.
    void step() {
        std::vector<float> in(kBlock, 0.0f);
        for (uint32_t i = 0; i < kBlock && played + i < track.audio.size(); ++i) in[i] = track.audio[played + i];
        played += kBlock;
        std::vector<std::vector<float>> ignored;
        audio->run(ignored);
        reference.process(std::move(in));
        const std::vector<uint32_t> words = audio->liveWords();
        lv2Words.insert(lv2Words.end(), words.begin(), words.end());
        for (const auto& atom : audio->notifications()) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom.data());
            if (object->body.otype == audio->urid((std::string(kUri) + "#stroke").c_str())) ++strokesSent;
            if (object->body.otype == audio->urid((std::string(kUri) + "#live").c_str())) {
                const std::vector<float> values = floatsOf(*audio, object, audio->urid((std::string(kUri) + "#learning").c_str()));
                if (values.size() == 2) learning = values;
            }
            ui->notify(atom);
        }
        ui->idle();
        forward();
    }
    void play(double seconds) {
        for (int b = 0; b < static_cast<int>(seconds * lv2test::kRate / kBlock); ++b) step();
    }
    void restart() {
        audio->play(track.audio);
        played = 0;
    }

    // Presses "learn" with the mouse, held until the editor has asked the audio instance (or for
    // a few seconds, and the test fails).
    void pressLearn() {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, ui->window, DefaultRootWindow(display), kLearnX, kLearnY, &x, &y, &child);
        const size_t before = requests.size();
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1").c_str()), 0);
        for (int attempt = 0; attempt < 300 && requests.size() == before; ++attempt) {
            ui->idle();
            forward();
            if (requests.size() == before) usleep(10000);
        }
        ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
        ui->idle();
        forward();
        ASSERT_GT(requests.size(), before) << "the press asked nothing of the audio instance";
    }

    // The status as the in-process editor draws this text.
    std::vector<uint32_t> statusOf(const char* text) {
        rig.editor->idle();  // what the rig's start left to show is shown first
        CTextDisplay* status = rig.editor->getLearnStatus();
        std::snprintf(status->text, sizeof status->text, "%s", text);
        status->setDirty(true);
        rig.editor->idle();
        const PixelSurface& s = rig.editor->getFrame()->getSurface();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kStatusHeight; ++y)
            for (int x = 0; x < kStatusWidth; ++x)
                pixels.push_back(s.pixels[static_cast<size_t>(kStatusY + y) * s.width + kStatusX + x] & 0xFFFFFF);
        return pixels;
    }
    static std::string text(const char* format, int a, int b = 0) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format, a, b);
        return buffer;
    }

    // The model the audio instance saves, through the state a host keeps and restores in a new
    // instance; empty when it holds none.
    std::vector<uint8_t> savedModel() {
        ScratchFolder folder;
        LilvState* state = audio->save(folder.path.string());
        EXPECT_TRUE(state);
        if (!state) return {};
        EXPECT_EQ(lilv_state_save(world.get(), &audio->map, &audio->unmap, state, nullptr, folder.path.c_str(), "state.ttl"), 0);
        lilv_state_free(state);
        lv2test::Lv2Host restored(world.get(), kUri);
        LilvState* loaded = lilv_state_new_from_file(world.get(), &restored.map, nullptr, folder.file("state.ttl").c_str());
        EXPECT_TRUE(loaded);
        if (!loaded) return {};
        restored.restore(loaded);
        lilv_state_free(loaded);
        restored.chunkMessage({});
        std::vector<std::vector<float>> ignored;
        restored.run(ignored);
        restored.run(ignored);
        const std::vector<uint8_t> chunk = restored.sentChunk();
        TriggerChunk parts;
        EXPECT_TRUE(loadableTriggerChunk(readTriggerChunk(chunk.data(), chunk.size(), parts), parts));
        return {parts.match, parts.match + parts.matchBytes};
    }

    Display* display = nullptr;
    std::unique_ptr<LilvWorld, lv2test::WorldDeleter> world;
    std::unique_ptr<lv2test::Lv2Host> audio;
    std::unique_ptr<LearnUi> ui;
    std::vector<PortParam> params;
    Reference reference;
    DrumletEditorRig rig;
    const Track track = makeTrack(lv2test::kRate, 4);  // 8.5 s
    size_t played = 0;
    size_t forwarded = 0;
    std::vector<std::vector<float>> requests;  // the editor's values the UI sent: audition, seconds, request
    std::vector<std::vector<uint8_t>> learned;  // the models it sent
    int chunksSent = 0;
    int strokesSent = 0;
    std::vector<float> learning;  // the audio instance's last: seconds left, request
    std::vector<uint32_t> lv2Words;
};

std::vector<uint8_t> blobOf(const StrokeModel& model) {
    std::vector<uint8_t> blob(StrokeModel::kBlobBytes);
    model.write(blob.data());
    return blob;
}

}  // namespace

// Pressed before any audio comes, "learn" says so; the audio instance takes the request with its first
// block and counts the eight seconds down, the status with it, and describes the strokes it finds to
// the UI, which learns from them what the in-process editor learns from the same blocks. The model
// goes to the audio instance on its own (no chunk, which would load the samples again) and into the
// state the host saves; there "Match" refuses and keeps the strokes as with the in-process model.
TEST_F(Lv2UiLearn, TheUiLearnsFromTheStrokesTheAudioInstanceFindsAndTheModelPlaysThereAndIsSaved) {
    pressLearn();
    EXPECT_EQ(requests.back(), (std::vector<float>{0.0f, 8.0f, 1.0f}));
    EXPECT_EQ(ui->status(), statusOf("8 s, no audio"));
    // The editor's values it sent as it opened apply with the first block, the press's (in the
    // same run) with the next.
    step();
    EXPECT_EQ(learning, (std::vector<float>{0.0f, 0.0f}));
    reference.effect.startLearning(8.0f);
    step();
    ASSERT_EQ(learning.size(), 2u);
    EXPECT_EQ(learning[1], 1.0f);
    EXPECT_NEAR(learning[0], 8.0f - kBlock / lv2test::kRate, 1e-4);
    EXPECT_EQ(ui->status(), statusOf("8 s, 0 hits"));
    play(4.0);
    EXPECT_EQ(std::ceil(learning[0]), 4.0f);
    EXPECT_GE(strokesSent, 12);
    EXPECT_EQ(ui->status(), statusOf(text("%d s, %d hits", 4, static_cast<int>(reference.learner.count())).c_str()));
    EXPECT_TRUE(learned.empty());

    for (int b = 0; b < 1000 && learned.empty(); ++b) step();
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(reference.effect.learningLeft(), 0.0f);
    EXPECT_EQ(learning[0], 0.0f);
    EXPECT_EQ(static_cast<size_t>(strokesSent), reference.learner.count());
    EXPECT_GE(reference.learner.count(), 24u);
    EXPECT_EQ(ui->status(), statusOf(text("learned: %d hits", static_cast<int>(reference.learner.count())).c_str()));
    StrokeModel model;
    ASSERT_TRUE(reference.learner.learn(model));
    EXPECT_EQ(learned[0], blobOf(model));
    EXPECT_EQ(chunksSent, 0);
    EXPECT_EQ(requests.back()[1], 0.0f);  // the learning over, the audio instance is told so

    // The rest of the track, then once more with "Match" on: the same words as in-process, hits kept
    // and bleed refused alike.
    reference.effect.setStrokeModel(model);
    while (played < track.audio.size()) step();
    const size_t before = lv2Words.size();
    ASSERT_EQ(lv2Words, reference.words);
    setControl(kMatch, 0.5f);
    restart();
    while (played < track.audio.size()) step();
    EXPECT_EQ(lv2Words, reference.words);
    int refused = 0, hits = 0;
    for (size_t k = before; k < lv2Words.size(); ++k) {
        refused += DetectorHistory::refusedPeakOf(lv2Words[k]) > 0.0f;
        hits += (lv2Words[k] & DetectorHistory::kHitStart) != 0;
    }
    EXPECT_GE(refused, 3);
    EXPECT_GE(hits, 8);
    EXPECT_EQ(chunksSent, 0);

    EXPECT_EQ(savedModel(), blobOf(model));
}

// Pressed again, the learning ends at once in the audio instance too and the UI learns from what
// came; with no blocks coming it says "no audio"; closing the UI gives a learning up there, keeping
// the model it had.
TEST_F(Lv2UiLearn, PressedAgainTheLearningEndsAndClosedTheUiGivesItUp) {
    pressLearn();
    play(3.0);
    EXPECT_GT(learning.at(0), 4.0f);
    pressLearn();
    EXPECT_EQ(requests.back()[1], 0.0f);
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_EQ(ui->status(), statusOf(text("learned: %d hits", strokesSent).c_str()));
    step();
    EXPECT_EQ(learning, (std::vector<float>{0.0f, requests.back()[2]}));
    play(0.1);
    EXPECT_EQ(savedModel(), learned[0]);

    pressLearn();
    play(1.0);
    EXPECT_GT(learning.at(0), 6.0f);
    // No blocks for over a second: as in-process once the host suspends the plug-in.
    usleep(1200000);
    EXPECT_EQ(ui->status(), statusOf(text("%d s, no audio", static_cast<int>(std::ceil(learning[0]))).c_str()));
    const size_t asked = requests.size();
    ui->close();
    forward();
    ASSERT_EQ(requests.size(), asked + 1);
    EXPECT_EQ(requests.back()[1], 0.0f);
    step();
    EXPECT_EQ(learning, (std::vector<float>{0.0f, requests.back()[2]}));
    play(3.0);
    EXPECT_EQ(learned.size(), 1u);
    EXPECT_EQ(savedModel(), learned[0]);
}
