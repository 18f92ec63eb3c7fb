// The editor's window on a real X display (run under Xvfb by the system tests; skipped elsewhere).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/EditorWindow.h"

namespace {

struct Events : platform::WindowEvents {
    int presses = 0, exposes = 0;
    void windowMouseDown(int, int, int) override { ++presses; }
    bool windowDrop(const char* const*, int, int, int) override { return false; }
    void windowExposed() override { ++exposes; }
};

}  // namespace

TEST(X11Window, ChildOfAHostWindowShowsPixelsAndSurvivesItsParentGoingFirst) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    platform::HostWindow* host = platform::HostWindow::open(120, 80, "kit x11 test");
    ASSERT_NE(host, nullptr);
    Events events;
    platform::EditorWindow* child = platform::openChildWindow(host->handle(), 100, 60, &events);
    ASSERT_NE(child, nullptr);
    std::vector<std::uint32_t> pixels(100 * 60, 0xff336699u);
    const platform::PixelRegion surface{pixels.data(), 100, 100, 60};
    host->processEvents();
    child->processEvents();
    child->present(surface, 0, 0, 100, 60);
    EXPECT_EQ(child->mouseButtons() & platform::kMouseLeft, 0);
    // Some hosts destroy their window before closing the editor: the editor's calls must not end
    // the host through the X error handler.
    delete host;
    child->present(surface, 0, 0, 100, 60);
    child->processEvents();
    EXPECT_EQ(child->mouseButtons(), 0);
    int x = 7, y = 8;
    child->mouseLocation(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    delete child;
}

TEST(X11Window, AWindowIdThatIsNoWindowGivesNoEditorWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Events events;
    EXPECT_EQ(platform::openChildWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7ffffff0)), 10, 10, &events),
              nullptr);
}
