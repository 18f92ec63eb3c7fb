// Drumlet2's VST 3 bundle with its key bus fed, as a host routes the other microphones to it: the
// drum scene of tests/support/BleedScene.h rendered with "Key Margin" on, its hit notes read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/BleedScene.h"
#include "tools/plughost/ParamValues.h"
#include "tools/plughost/Vst3Instance.h"

namespace {

using plughost::Vst3Instance;

constexpr int32 kBlock = 256;

struct Render {
    std::vector<std::int64_t> onsets;  // of the hit notes, in the drum's microphone
    std::string problem;               // what went wrong in setting it up
};

// The scene through the bundle: the drum's microphone on both main channels, the key (when routed)
// on both of the key bus's, a look-ahead of 10 ms, a level under the soft strokes and "Hit Note" on;
// parameters given as a user gives them to plughost.
Render renderScene(const bleed::Scene& scene, bool routeKey, const std::string& margin) {
    Render render;
    std::string error;
    auto plugin = Vst3Instance::load(DRUMLET2_BUNDLE, &error);
    if (!plugin) return {{}, error};
    plugin->setSampleRate(static_cast<float>(scene.rate));
    plugin->setBlockSize(kBlock);
    plugin->processLevel = 4;
    plugin->transport.provideTime = false;
    for (const auto& [name, text] : {std::pair<const char*, std::string>{"Lookahead", "10 ms"}, {"Trigger Level", "0.002"},
                                     {"Hit Note", "C#1"}, {"Key Margin", margin}}) {
        const int index = plugin->findParam(name);
        float value = 0.0f;
        if (index < 0 || !plughost::readParamValue(*plugin, index, text, value, error))
            return {{}, std::string(name) + ": " + (index < 0 ? "no such parameter" : error)};
        plugin->setParam(index, value);
    }
    if (routeKey) plugin->routeKey({scene.key, scene.key});
    plugin->resume();
    std::vector<float> in(kBlock), left(kBlock), right(kBlock);
    for (std::size_t start = 0; start < scene.drum.size(); start += kBlock) {
        const auto n = static_cast<int32>(std::min<std::size_t>(kBlock, scene.drum.size() - start));
        std::copy_n(scene.drum.begin() + static_cast<std::ptrdiff_t>(start), n, in.begin());
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {left.data(), right.data()};
        plugin->processReplacing(inputs, outputs, n);
        for (const plughost::SentMidi& sent : plugin->sentMidi)
            if ((sent.bytes[0] & 0xF0) == 0x90 && sent.bytes[2] > 0)
                render.onsets.push_back(static_cast<std::int64_t>(start) + sent.deltaFrames - plugin->latency());
        plugin->sentMidi.clear();
    }
    return render;
}

bool hitAt(const std::vector<std::int64_t>& hits, std::int64_t onset, double rate) {
    return std::any_of(hits.begin(), hits.end(),
                       [&](std::int64_t hit) { return std::llabs(hit - onset) <= static_cast<long long>(0.002 * rate); });
}

// With the key on its bus and "Key Margin" at 6 dB, the drum's soft strokes are hits, alone and with
// a loud kick, and the louder bleed of the kick and the hi-hat is none. The same margin without the
// key routed, and the key routed with the margin off, take the bleed for hits: what removes it is
// what the key bus carried to the core.
TEST(Vst3KeyBus, TheRoutedKeyRemovesTheBleedHitsItShows) {
    bleed::Scene scene(44100.0, 1.5, 6.5);
    const std::vector<bleed::Probe> probes = bleed::probes(scene);
    const Render gated = renderScene(scene, true, "6 dB");
    const Render unrouted = renderScene(scene, false, "6 dB");
    const Render off = renderScene(scene, true, "off");
    for (const Render* render : {&gated, &unrouted, &off}) ASSERT_EQ(render->problem, "");
    for (const bleed::Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_EQ(hitAt(gated.onsets, probe.onset, scene.rate), probe.own);
        EXPECT_TRUE(hitAt(unrouted.onsets, probe.onset, scene.rate));
        EXPECT_TRUE(hitAt(off.onsets, probe.onset, scene.rate));
    }
}

}  // namespace
