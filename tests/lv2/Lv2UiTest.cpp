// The editors as LV2 X11 UIs on a real X display (run under Xvfb; skipped without a display): each
// opens inside the host's window at its size, asks the audio instance for its chunk, takes port
// values and chunks from the host without sending them back, and closes cleanly.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "spike/SpikeParams.h"
#include "trigger/engine/ParamIndex.h"

#include "tests/support/DrumletSamples.h"

namespace {

struct Written {
    uint32_t port, size, format;
    std::vector<uint8_t> data;
};

struct UiHost {
    std::map<std::string, LV2_URID> ids;
    std::vector<Written> written;
    int width = 0, height = 0;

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

INSTANTIATE_TEST_SUITE_P(Bundles, Lv2Ui,
                         // The ports: four audio pins, a control per parameter, the latency, then the event input and output.
                         ::testing::Values(Case{"Drumlet2", 4 + kTriggerParamCount + 1, 4 + kTriggerParamCount + 2,
                                                4 + 7, 500.0f},
                                           Case{"Prickel", 4 + kSpikeParamCount + 1, 4 + kSpikeParamCount + 2,
                                                4 + 65, 3.0f}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
