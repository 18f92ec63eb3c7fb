// Host automation may reach the editor on the audio thread while the editor draws on its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/EditorWindow.h"
#include "tests/support/LoadPlugin.h"

TEST(EditorThreads, AutomationFromAnotherThreadWhileTheEditorDraws) {
    auto plugin = loadPlugin(KIT_TEST_PLUGIN_PATH);
    ASSERT_TRUE(plugin);
    std::vector<std::uint8_t> rgba(260 * 90 * 4);
    platform::HeadlessParent parent{platform::kHeadlessParentMagic, 260, 90, rgba.data(), 0};
    plugin->offerHeadlessParent = true;
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, &parent), 1);
    std::atomic<bool> finished{false};
    std::thread automation([&] {
        for (int i = 0; i < 20000; ++i) plugin->effect()->setParameter(plugin->effect(), i % 4, (i % 100) / 99.0f);
        finished = true;
    });
    int idles = 0;
    while (!finished.load() || idles < 10) {
        plugin->dispatch(effEditIdle);
        ++idles;
    }
    automation.join();
    // The editor still follows the plug-in afterwards.
    const int before = parent.presents;
    plugin->setParam(0, 0.123f);
    plugin->dispatch(effEditIdle);
    EXPECT_EQ(parent.presents, before + 1);
    plugin->dispatch(effEditClose);
}
