// The editors as LV2 X11 UIs on a real X display (run under Xvfb; skipped without a display): each
// opens inside the host's window at its size, asks the audio instance for its chunk, takes port
// values and chunks from the host without sending them back, and closes cleanly. What the audio
// instance sends (run through lilv) shows in the window, and what the editor asks of the audio
// (Drumlet2's audition) plays there.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "lv2/PortLayout.h"
#include "spike/SpikeParams.h"
#include "trigger/engine/ParamIndex.h"

#include "tests/lv2/Lv2HostRig.h"
#include "tests/lv2/StablePixels.h"
#include "tests/support/DrumletSamples.h"
#include "tests/support/LoadPlugin.h"

namespace {

// A command whose failure the test sees otherwise (a release it then waits for in vain, a scratch
// folder left behind).
void runBestEffort(const std::string& command) { [[maybe_unused]] const int status = std::system(command.c_str()); }

struct Written {
    uint32_t port, size, format;
    std::vector<uint8_t> data;
};

struct UiHost {
    std::map<std::string, LV2_URID> ids;
    std::vector<Written> written;
    int width = 0, height = 0;
    std::function<void(const Written&)> onWrite;  // called on the UI's thread as it writes

    LV2_URID urid(const char* uri) {
        auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        const LV2_URID id = static_cast<LV2_URID>(ids.size() + 1);
        ids[uri] = id;
        return id;
    }
};

void writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* host = static_cast<UiHost*>(controller);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    host->written.push_back({port, size, format, std::vector<uint8_t>(bytes, bytes + size)});
    if (host->onWrite) host->onWrite(host->written.back());
}

struct Case {
    const char* name;
    uint32_t events;     // index of the event input port
    uint32_t notify;     // of the event output port
    uint32_t somePort;   // a control port and a value to give it
    float someValue;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Lv2Ui : public ::testing::TestWithParam<Case> {};

TEST_P(Lv2Ui, OpensInTheHostWindowAndTalksThroughPortsOnly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const Case c = GetParam();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 900, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    const std::string library = std::string(LV2_BUNDLES_DIR) + "/" + c.name + ".lv2/" + c.name + "UI.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2ui_descriptor"));
    ASSERT_TRUE(entry);
    const LV2UI_Descriptor* descriptor = entry(0);
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(std::string(descriptor->URI), std::string("urn:morvane:lv2:") + c.name + "#ui");

    UiHost host;
    LV2_URID_Map map{&host, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UiHost*>(h)->urid(uri); }};
    LV2UI_Resize resize{&host, [](LV2UI_Feature_Handle h, int w, int hgt) {
                            static_cast<UiHost*>(h)->width = w;
                            static_cast<UiHost*>(h)->height = hgt;
                            return 0;
                        }};
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    const LV2_Feature* features[] = {&parentFeature, &mapFeature, &resizeFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    const std::string pluginUri = std::string("urn:morvane:lv2:") + c.name;
    LV2UI_Handle ui = descriptor->instantiate(descriptor, pluginUri.c_str(), LV2_BUNDLES_DIR, writeFunction, &host, &widget, features);
    ASSERT_TRUE(ui);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_TRUE(idle);

    // Inside the host's window, at the editor's size.
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, static_cast<Window>(reinterpret_cast<uintptr_t>(widget)), &root, &up, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(up, parent);
    EXPECT_GT(host.width, 100);
    EXPECT_GT(host.height, 100);

    // It asked the audio instance for the chunk, as a patch message on the event input.
    ASSERT_FALSE(host.written.empty());
    const Written& ask = host.written.front();
    EXPECT_EQ(ask.port, c.events);
    EXPECT_EQ(ask.format, host.urid(LV2_ATOM__eventTransfer));
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(ask.data.data());
    EXPECT_EQ(object->body.otype, host.urid(LV2_PATCH__Get));
    host.written.clear();

    // Values and chunks from the host are shown, not echoed.
    descriptor->port_event(ui, c.somePort, sizeof(float), 0, &c.someValue);
    for (int i = 0; i < 5; ++i) idle->idle(ui);
    EXPECT_TRUE(host.written.empty()) << "port " << host.written[0].port;

    descriptor->cleanup(ui);
    dlclose(handle);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

// The bundles' ports: two audio inputs and outputs each, a control per parameter, the latency, the event
// ports; Drumlet2 takes and sends MIDI, Prickel only takes it.
const PortLayout kDrumletPorts{2, 2, kTriggerParamCount, true, true};
const PortLayout kPrickelPorts{2, 2, kSpikeParamCount, true, false};

INSTANTIATE_TEST_SUITE_P(Bundles, Lv2Ui,
                         ::testing::Values(Case{"Drumlet2", kDrumletPorts.events(), kDrumletPorts.notify(), 4 + 7, 500.0f},
                                           Case{"Prickel", kPrickelPorts.events(), kPrickelPorts.notify(), 4 + 65, 3.0f}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A bundle's UI opened in a window of its own on the display, with the lilv host's URIDs so that
// what the audio instance sends can be handed to it as the host would.
class OpenUi {
public:
    OpenUi(const char* name, Display* display, lv2test::Lv2Host& audio) : display(display) {
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 700, 300, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        const std::string library = std::string(LV2_BUNDLES_DIR) + "/" + name + ".lv2/" + name + "UI.so";
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2ui_descriptor"));
        descriptor = entry ? entry(0) : nullptr;
        if (!descriptor) return;
        parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
        mapFeature = {LV2_URID__map, &audio.map};
        resize = {&host, [](LV2UI_Feature_Handle h, int w, int hgt) {
                      static_cast<UiHost*>(h)->width = w;
                      static_cast<UiHost*>(h)->height = hgt;
                      return 0;
                  }};
        resizeFeature = {LV2_UI__resize, &resize};
        const LV2_Feature* features[] = {&parentFeature, &mapFeature, &resizeFeature, nullptr};
        LV2UI_Widget widget = nullptr;
        const std::string uri = std::string("urn:morvane:lv2:") + name;
        ui = descriptor->instantiate(descriptor, uri.c_str(), LV2_BUNDLES_DIR, writeFunction, &host, &widget, features);
        window = static_cast<Window>(reinterpret_cast<uintptr_t>(widget));
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        eventTransfer = audio.urid(LV2_ATOM__eventTransfer);
    }
    ~OpenUi() {
        if (ui) descriptor->cleanup(ui);
        if (handle) dlclose(handle);
        XDestroyWindow(display, parent);
        XSync(display, False);
    }
    bool ok() const { return ui && idleInterface; }
    void idle() { idleInterface->idle(ui); }
    void control(uint32_t port, float value) { descriptor->port_event(ui, port, sizeof value, 0, &value); }
    void notify(uint32_t port, const std::vector<uint8_t>& atom) {
        descriptor->port_event(ui, port, static_cast<uint32_t>(atom.size()), eventTransfer, atom.data());
    }
    // The window's pixels in a rectangle, 0xRRGGBB each, once the editor's latest drawing shows:
    // idles until two readings agree.
    std::vector<uint32_t> pixels(int x, int y, int w, int h) {
        return stablePixels(display, window, x, y, w, h, [&] { idle(); });
    }

    Display* display;
    Window parent = 0, window = 0;
    UiHost host;

private:
    void* handle = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Resize resize{};
    LV2_Feature parentFeature{}, mapFeature{}, resizeFeature{};
    LV2_URID eventTransfer = 0;
};

class Lv2UiLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        world = lv2test::loadBundles();
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    // Runs blocks of the audio instance, handing what it sends to the UI after each.
    void play(lv2test::Lv2Host& audio, OpenUi& ui, uint32_t notifyPort, int blocks) {
        std::vector<std::vector<float>> ignored;
        for (int b = 0; b < blocks; ++b) {
            audio.run(ignored);
            for (const auto& atom : audio.notifications()) ui.notify(notifyPort, atom);
            ui.idle();
        }
    }

    Display* display = nullptr;
    std::unique_ptr<LilvWorld, lv2test::WorldDeleter> world;
};

const uint32_t kDrumletNotify = kDrumletPorts.notify();
const uint32_t kPrickelNotify = kPrickelPorts.notify();
constexpr uint32_t kHighlight = 0x0099CC;  // the hit marks

TEST_F(Lv2UiLive, DrumletsDetectorViewShowsTheHitsTheAudioInstanceFound) {
    lv2test::Lv2Host audio(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(audio.ok());
    OpenUi ui("Drumlet2", display, audio);
    ASSERT_TRUE(ui.ok());
    ui.control(4 + kFilterListen, 1.0f);  // "check filter" shows the detector view
    // A hit every quarter second, 20 columns of 12.5 ms apart: 8 in two seconds.
    std::vector<float> track(2 * 44100);
    for (size_t i = 0; i < track.size(); ++i) {
        const float t = static_cast<float>(i % 11025);
        track[i] = 0.9f * std::exp(-t / 300.0f) * std::sin(0.05f * t);
    }
    audio.play(track);
    play(audio, ui, kDrumletNotify, static_cast<int>(track.size() / lv2test::kBlock));
    // The bottom row of the waveform view (180, 30, 235 by 130) marks each hit.
    const std::vector<uint32_t> row = ui.pixels(180, 159, 235, 1);
    std::vector<int> marks;
    for (int x = 0; x < static_cast<int>(row.size()); ++x)
        if (row[static_cast<size_t>(x)] == kHighlight) marks.push_back(x);
    ASSERT_EQ(marks.size(), 8u);
    for (size_t k = 1; k < marks.size(); ++k) EXPECT_NEAR(marks[k] - marks[k - 1], 20, 1) << k;
}

TEST_F(Lv2UiLive, HoldingTheWaveformAuditionsTheSampleOnTheAudioThreadUntilRelease) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    const std::string path = ::testing::TempDir() + "/lv2-ui-tone-" + std::to_string(::getpid()) + ".wav";
    ASSERT_TRUE(drumlet::writeSampleFile(path, {tone}));
    auto vst = loadPlugin(DRUMLET2_PATH, 44100.0f, lv2test::kBlock);
    ASSERT_TRUE(vst);
    ASSERT_TRUE(drumlet::loadSamples(*vst, {path}));
    vst->setParam(kPlayMode, 0.0f);  // "gate": the end of the hit stops the sample
    const std::vector<uint8_t> chunk = vst->getChunk(true);
    auto audible = [](const std::vector<float>& samples) {
        for (float v : samples)
            if (std::fabs(v) > 0.01f) return true;
        return false;
    };

    lv2test::Lv2Host audio(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(audio.ok());
    audio.setControl(audio.controlByName("Play Mode"), 0.0f);
    audio.chunkMessage(chunk);
    audio.render(1);
    audio.chunkMessage({});
    audio.render(2);
    auto ui = std::make_unique<OpenUi>("Drumlet2", display, audio);
    ASSERT_TRUE(ui->ok());
    // The audio instance's answer to the editor's patch:Get, as the host hands it on.
    for (const auto& atom : audio.notifications()) ui->notify(kDrumletNotify, atom);
    ui->idle();

    // The press on the waveform; the button comes up once the editor asked for the audition,
    // from inside its mouse loop.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, ui->window, DefaultRootWindow(display), 300, 95, &x, &y, &child);
    const LV2_URID editorMessage = audio.urid("urn:morvane:lv2:Drumlet2#editor");
    std::vector<Written> requests;
    std::atomic<bool> released{false};
    ui->host.onWrite = [&](const Written& w) {
        if (reinterpret_cast<const LV2_Atom_Object*>(w.data.data())->body.otype != editorMessage) return;
        requests.push_back(w);
        if (!released) {
            released = true;
            ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
        }
    };
    // An editor that never asks lets go of the button only here, and the test fails rather than hangs.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done && !released) runBestEffort("xdotool mouseup 1");
    });
    const std::string press = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1";
    ASSERT_EQ(std::system(press.c_str()), 0);
    for (int attempt = 0; attempt < 500 && !released; ++attempt) {
        ui->idle();
        usleep(10000);
    }
    done = true;
    watchdog.join();
    ASSERT_TRUE(released);
    // The press from inside the loop, the release as the idle that ran the loop ends.
    ASSERT_EQ(requests.size(), 2u);
    ui.reset();
    for (const Written& w : requests) EXPECT_EQ(w.port, kDrumletPorts.events());

    EXPECT_FALSE(audible(audio.render(2)));
    audio.message(requests[0].data.data());
    EXPECT_TRUE(audible(audio.render(20)));
    audio.message(requests[1].data.data());
    audio.render(10);
    EXPECT_FALSE(audible(audio.render(4)));
    std::remove(path.c_str());
}

TEST_F(Lv2UiLive, PrickelsEditorLightsTheStepTheAudioInstancePlays) {
    lv2test::Lv2Host audio(world.get(), "urn:morvane:lv2:Prickel");
    ASSERT_TRUE(audio.ok());
    OpenUi ui("Prickel", display, audio);
    ASSERT_TRUE(ui.ok());
    ui.host.written.clear();
    ui.idle();
    ASSERT_GT(ui.host.width, 0);
    auto picture = [&] { return ui.pixels(0, 0, ui.host.width, ui.host.height); };
    const std::vector<uint32_t> stopped = picture();
    audio.position(120.0, 0.0, 1.0);
    play(audio, ui, kPrickelNotify, 1);  // step 0
    const std::vector<uint32_t> first = picture();
    play(audio, ui, kPrickelNotify, 30);  // about step 2
    const std::vector<uint32_t> later = picture();
    EXPECT_NE(first, stopped);
    EXPECT_NE(later, first);
    audio.position(120.0, 8.0, 0.0);
    play(audio, ui, kPrickelNotify, 2);  // stopped: no step lit
    EXPECT_EQ(picture(), stopped);
    EXPECT_TRUE(ui.host.written.empty());  // shown, not sent back
}

TEST_F(Lv2UiLive, AChunkLargerThanAPartGoesFromTheEditorToTheAudioInstanceWhole) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
    // Nine samples with long paths: a chunk of more than one part.
    const std::string folder = ::testing::TempDir() + "/lv2-ui-parts-" + std::to_string(::getpid()) + "/" + std::string(110, 'd');
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::vector<std::string> paths;
    for (int k = 0; k < 9; ++k) {
        paths.push_back(folder + "/" + std::string(85, 's') + std::to_string(k) + ".wav");  // under 256 bytes
        std::vector<float> wave(2000);
        for (size_t i = 0; i < wave.size(); ++i) wave[i] = 0.1f * static_cast<float>(k + 1) * std::sin(0.05f * static_cast<float>(i));
        ASSERT_TRUE(drumlet::writeSampleFile(paths.back(), {wave}));
    }
    auto vst = loadPlugin(DRUMLET2_PATH, 44100.0f, lv2test::kBlock);
    ASSERT_TRUE(vst);
    ASSERT_TRUE(drumlet::loadSamples(*vst, paths));
    const std::vector<uint8_t> nine = vst->getChunk(true);
    ASSERT_GT(nine.size(), 2048u + 200u);

    lv2test::Lv2Host audio(world.get(), "urn:morvane:lv2:Drumlet2");
    ASSERT_TRUE(audio.ok());
    OpenUi ui("Drumlet2", display, audio);
    ASSERT_TRUE(ui.ok());
    audio.chunkMessage(nine);
    std::vector<std::vector<float>> ignored;
    audio.run(ignored);
    // The audio instance's chunk to the editor, in parts as it answers.
    audio.chunkMessage({});
    audio.run(ignored);
    audio.run(ignored);
    ASSERT_EQ(audio.sentChunk(), nine);
    for (const auto& atom : audio.notifications()) ui.notify(kDrumletNotify, atom);

    // "remove smp" held until it shows pressed (the removal is done by then), then let go.
    const std::vector<uint32_t> up = ui.pixels(240, 179, 75, 14);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, ui.window, DefaultRootWindow(display), 277, 186, &x, &y, &child);
    ui.host.written.clear();
    std::atomic<bool> done{false};
    std::thread release([&] {
        Display* watcher = XOpenDisplay(nullptr);
        for (int i = 0; i < 1000 && !done && watcher; ++i) {
            XImage* image = XGetImage(watcher, ui.window, 240, 179, 75, 14, AllPlanes, ZPixmap);
            bool changed = false;
            for (int row = 0; image && row < 14 && !changed; ++row)
                for (int column = 0; column < 75 && !changed; ++column)
                    changed = (static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF) != up[static_cast<size_t>(row * 75 + column)];
            if (image) XDestroyImage(image);
            if (changed) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (watcher) XCloseDisplay(watcher);
        runBestEffort("xdotool mouseup 1");
    });
    const std::string press = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1";
    ASSERT_EQ(std::system(press.c_str()), 0);
    // The editor sends a part at each idle after the release.
    for (int attempt = 0; attempt < 500; ++attempt) {
        ui.idle();
        if (ui.host.written.size() >= 2) break;
        usleep(10000);
    }
    done = true;
    release.join();
    for (int i = 0; i < 5; ++i) ui.idle();
    std::vector<const Written*> parts;
    for (const Written& w : ui.host.written)
        if (reinterpret_cast<const LV2_Atom_Object*>(w.data.data())->body.otype == audio.urid(LV2_PATCH__Set)) parts.push_back(&w);
    ASSERT_GE(parts.size(), 2u);
    // A part per block, as a host passes them on; then the audio instance's chunk, asked for.
    for (const Written* w : parts) {
        EXPECT_LE(w->size, 2048u + 256u);
        audio.message(w->data.data());
        audio.run(ignored);
    }
    audio.chunkMessage({});
    audio.run(ignored);
    audio.run(ignored);
    const std::vector<uint8_t> eight = audio.sentChunk();
    ASSERT_FALSE(eight.empty());
    EXPECT_LT(eight.size(), nine.size());
    EXPECT_GT(eight.size(), 2048u);
    // The first sample's path is gone from it, the others are there.
    const std::string held(eight.begin(), eight.end());
    EXPECT_EQ(held.find(paths[0]), std::string::npos);
    for (int k = 1; k < 9; ++k) EXPECT_NE(held.find(paths[static_cast<size_t>(k)]), std::string::npos) << k;
    runBestEffort("rm -rf '" + ::testing::TempDir() + "/lv2-ui-parts-" + std::to_string(::getpid()) + "'");
}

}  // namespace
