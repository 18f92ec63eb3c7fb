// Host automation and processing on other threads while the user opens, uses and closes the editor:
// the editor's views are only ever touched on its own thread (run under ThreadSanitizer).
#include <atomic>
#include <thread>

#include "tests/spike/PrickelEditorRig.h"

using namespace spikeeditortest;

namespace {

using SpikeEditorThreads = PrickelEditorRig;

TEST_F(SpikeEditorThreads, AutomationAndProcessingWhileTheWindowOpensAndCloses) {
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        for (unsigned i = 0; !stop.load(); ++i) {
            const int index = static_cast<int>(i % 71);
            effect.setParameter(index, static_cast<float>(i % 17) / 16.0f);
            if (i % 64 == 0) effect.setParameter(kPattern, static_cast<float>(i / 64 % 16) / 15.0f);
            if (i % 8 == 0) block();
        }
    });
    for (int round = 0; round < 200; ++round) {
        if (round % 4 == 0) {
            editor()->close();
            ASSERT_TRUE(openEditor());
        }
        CLevelBar* bar = editor()->getLevelBar(round % 32);
        ASSERT_TRUE(bar);
        const CPoint at = centre(bar);
        script(kLButton, at.x, at.y);
        script(kLButton, at.x, at.y - 10);
        press(at.x, at.y);
        idle(3);
    }
    stop.store(true);
    automation.join();

    // Once the other thread is done, one idle brings every control to what the plug-in holds.
    idle();
    for (int s = 0; s < 32; ++s) {
        EXPECT_EQ(editor()->getLevelBar(s)->getValue(), effect.getParameter(s)) << s;
        EXPECT_EQ(editor()->getFlamDot(s)->getValue(), effect.getParameter(32 + s)) << s;
    }
}

}  // namespace
