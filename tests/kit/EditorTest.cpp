// An editor made of the kit, driven through the plug-in interface as a host drives it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/EditorWindow.h"
#include "tests/support/LoadPlugin.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    platform::HeadlessParent parent{};
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {
        parent = platform::HeadlessParent{platform::kHeadlessParentMagic, w, h, rgba.data(), 0};
    }
    bool isGrey(int x, int y, int level) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return p[0] == level && p[1] == level && p[2] == level && p[3] == 255;
    }
};

}  // namespace

TEST(Editor, ReportsItsSizeOpensHeadlessDrawsOnIdleAndCloses) {
    auto plugin = loadPlugin(KIT_TEST_PLUGIN_PATH);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->effect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 260);
    EXPECT_EQ(rect->bottom - rect->top, 90);

    Picture picture(260, 90);
    plugin->offerHeadlessParent = true;
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, &picture.parent), 1);
    EXPECT_EQ(picture.parent.presents, 0) << "nothing is drawn before the first idle";
    plugin->dispatch(effEditIdle);
    EXPECT_EQ(picture.parent.presents, 1);
    EXPECT_TRUE(picture.isGrey(250, 80, 204)) << "the frame's background";
    // Nothing changed: the next idle shows nothing new.
    plugin->dispatch(effEditIdle);
    EXPECT_EQ(picture.parent.presents, 1);
    // A parameter change from the host reaches the knob and is drawn at the next idle.
    plugin->setParam(0, 1.0f);
    plugin->dispatch(effEditIdle);
    EXPECT_EQ(picture.parent.presents, 2);
    plugin->dispatch(effEditClose);
    plugin->dispatch(effEditIdle);  // closed: harmless
    EXPECT_EQ(picture.parent.presents, 2);
    // Open again: a fresh frame that draws again.
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, &picture.parent), 1);
    plugin->dispatch(effEditIdle);
    EXPECT_EQ(picture.parent.presents, 3);
    plugin->dispatch(effEditClose);
}

TEST(Editor, APointerIsReadAsAHeadlessParentOnlyWhenTheHostSaysSo) {
    auto plugin = loadPlugin(KIT_TEST_PLUGIN_PATH);
    ASSERT_TRUE(plugin);
    Picture picture(260, 90);
    // A host that does not answer the question: the pointer would be a window handle; the record is
    // left untouched (no window can be made of it, or one is made on a display that may exist).
    plugin->offerHeadlessParent = false;
    if (!std::getenv("DISPLAY")) {
        plugin->dispatch(effEditOpen, 0, 0, &picture.parent);
        plugin->dispatch(effEditIdle);
        plugin->dispatch(effEditClose);
        EXPECT_EQ(picture.parent.presents, 0);
    }
    // A record without the magic number is not written either.
    picture.parent.magic = 0;
    plugin->offerHeadlessParent = true;
    plugin->dispatch(effEditOpen, 0, 0, &picture.parent);
    plugin->dispatch(effEditIdle);
    plugin->dispatch(effEditClose);
    EXPECT_EQ(picture.parent.presents, 0);
}
