// The option menu's pop-up list and the splash screen.
#include <gtest/gtest.h>

#include "tests/kit/KitRig.h"

using kittest::KitRig;

namespace {

// Plays scripted mouse input against the pop-up option menu and the splash screen on a headless
// frame, then checks the list's geometry, the index chosen, the listener's reports and the pixels.
// MenuBench puts a six-entry menu into the rig's frame, and entry() turns an entry's index into
// the point a script clicks. Scripts are built whole before press(), which queues all the states
// and then sends the first as the press itself. Drawing shows after the editor's idle, so pixels
// are read after an idle, never straight after a press.
struct MenuBench : KitRig {
    COptionMenu* menu;
    explicit MenuBench(int style = kPopupStyle, int height = 120) : KitRig(200, height) {
        menu = new COptionMenu(CRect(40, 50, 100, 64), &listener, 18, nullptr, nullptr, style);
        for (const char* e : {"dynamic", "sequence", "random", "stack", "dynastack", "manual"}) menu->addEntry(e);
        frame()->addView(menu);
    }
    // The centre of entry k of the open list.
    CPoint entry(int k) {
        // listRect answers while the list is still closed, so a script can be built before the
        // press that opens it. The 1 skips the list's top edge: entry 3 is hit three and a half
        // entry heights below that edge.
        const CRect r = menu->listRect();
        return CPoint(r.left + 10, r.top + 1 + k * COptionMenu::kEntryHeight + COptionMenu::kEntryHeight / 2);
    }
};

}  // namespace

TEST(OptionMenu, ListOpensAtTheTopEdgeOrBelowAndStaysInTheFrame) {
    // The 200-pixel frame leaves room under y 50, so this list stays where it opens and its top
    // can be compared with the control's.
    MenuBench popup(kPopupStyle, 200);
    EXPECT_EQ(popup.menu->listRect().top, 50);
    EXPECT_EQ(popup.menu->listRect().left, 40);
    EXPECT_EQ(popup.menu->listRect().height(), 6 * COptionMenu::kEntryHeight + 2);
    MenuBench below(0);
    // Below the control it would leave the 120-pixel frame: it is moved up to fit.
    EXPECT_EQ(below.menu->listRect().bottom, 120);
    EXPECT_GE(below.menu->listRect().width(), 60);
}

TEST(OptionMenu, ChoosingAnEntrySetsTheValueToItsIndexAndTellsTheListener) {
    struct Case {
        const char* how;
        int chosen;  // -1: closed without a choice
    };
    const Case cases[] = {{"press, move to entry 3, release", 3},
                          {"click, then click entry 4", 4},
                          {"click, then click outside the list", -1},
                          {"click, then right-click an entry", -1},
                          {"click and no further input", -1}};
    for (int c = 0; c < 5; ++c) {
        MenuBench rig;
        // Differs from 0 and from the indices chosen below, so a value left alone can be told from
        // one reset or newly set.
        rig.menu->setValue(1.0f);
        const CPoint at(45, 55);
        std::vector<std::array<int, 3>> script = {{kLButton, at.x, at.y}};
        const CPoint three = rig.entry(3), four = rig.entry(4);
        // The button stays down from the control to entry 3, and letting go there makes the
        // choice.
        if (c == 0) script.insert(script.end(), {{kLButton, three.x, three.y}, {0, three.x, three.y}});
        if (c == 1) script.insert(script.end(), {{0, at.x, at.y}, {0, four.x, four.y}, {kLButton, four.x, four.y}, {0, four.x, four.y}});
        if (c == 2) script.insert(script.end(), {{0, at.x, at.y}, {kLButton, 190, 10}, {0, 190, 10}});
        if (c == 3) script.insert(script.end(), {{0, at.x, at.y}, {kRButton, four.x, four.y}, {0, four.x, four.y}});
        // After this release the script has nothing left, and the list must still close without a
        // choice.
        if (c == 4) script.insert(script.end(), {{0, at.x, at.y}});
        rig.press(script);
        EXPECT_FALSE(rig.menu->isListOpen()) << cases[c].how;
        EXPECT_EQ(rig.frame()->getModalView(), nullptr) << cases[c].how;
        EXPECT_EQ(rig.menu->getLastResult(), cases[c].chosen) << cases[c].how;
        if (cases[c].chosen >= 0) {
            ASSERT_EQ(rig.listener.reports.size(), 1u) << cases[c].how;
            EXPECT_EQ(rig.listener.reports[0].second, static_cast<float>(cases[c].chosen)) << cases[c].how;
        } else {
            EXPECT_TRUE(rig.listener.reports.empty()) << cases[c].how;
            EXPECT_EQ(rig.menu->getValue(), 1.0f) << cases[c].how;
        }
    }
}

TEST(OptionMenu, OpenListIsDrawnOverTheFrameAndGoneAfterwards) {
    MenuBench rig;
    rig.frame()->setBackgroundColor(CColor(9, 9, 9));
    rig.editor->idle();
    const CPoint inList(rig.menu->listRect().left + 3, rig.menu->listRect().bottom - 3);
    EXPECT_EQ(rig.pixel(inList.x, inList.y), CColor(9, 9, 9));
    // While the list is open, the idles of its loop show it over the frame.
    std::vector<CColor> seen;
    rig.editor->afterIdle = [&] { seen.push_back(rig.pixel(inList.x, inList.y)); };
    const CPoint two = rig.entry(2);
    rig.press({{kLButton, 45, 55}, {kLButton, two.x, two.y}, {kLButton, two.x, two.y}, {0, two.x, two.y}});
    ASSERT_FALSE(seen.empty());
    // The first colour comes from the first idle inside the mouse loop. afterIdle stays set, so
    // the idle after the press adds a colour too.
    EXPECT_FALSE(seen.front() == CColor(9, 9, 9));
    // The list was there during the loop (drawn by the idles of the loop) ...
    EXPECT_EQ(rig.menu->getLastResult(), 2);
    // ... and the next idle shows what lies under it again.
    rig.editor->idle();
    EXPECT_EQ(rig.pixel(inList.x, inList.y), CColor(9, 9, 9));
}

TEST(OptionMenu, EntriesAreKeptCutAndCounted) {
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
    EXPECT_EQ(menu.getCurrent(), 0);
    EXPECT_TRUE(menu.addEntry("b"));
    EXPECT_TRUE(menu.addEntry("a", 0));
    // The temporary string dies with this statement, so the text read back below has to be the
    // menu's own copy.
    EXPECT_TRUE(menu.addEntry(std::string(100, 'x').c_str()));
    EXPECT_EQ(menu.getNbEntries(), 3);
    EXPECT_STREQ(menu.getEntryText(0), "a");
    EXPECT_STREQ(menu.getEntryText(1), "b");
    EXPECT_EQ(std::string(menu.getEntryText(2)).size(), static_cast<std::size_t>(COptionMenu::kMaxEntryLength));
    EXPECT_EQ(menu.getEntryText(3), nullptr);
    // 7 lies past the three entries: getCurrent then answers the last index, 2, whereas setCurrent
    // refuses such an index.
    menu.setValue(7.0f);
    EXPECT_EQ(menu.getCurrent(), 2);
    EXPECT_FALSE(menu.setCurrent(3));
    for (int i = 3; i < COptionMenu::kMaxEntries; ++i) menu.addEntry("more");
    EXPECT_FALSE(menu.addEntry("one too many"));
}

TEST(SplashScreen, ClickShowsThePictureAndAClickOnItTakesItAway) {
    KitRig rig(200, 120);
    rig.frame()->setBackgroundColor(CColor(9, 9, 9));
    auto* picture = new CBitmap(50, 40);
    for (int i = 0; i < 50 * 40; ++i) picture->pixels()[i] = CColor(200, 100, 0).packed();
    // The click area and the 50 x 40 picture area do not overlap, so 30,30 is on the picture and
    // 160,105 is not.
    auto* splash = new CSplashScreen(CRect(150, 100, 190, 115), &rig.listener, 9999, picture, CRect(20, 20, 70, 60));
    picture->forget();
    rig.frame()->addView(splash);
    rig.editor->idle();
    EXPECT_EQ(rig.pixel(30, 30), CColor(9, 9, 9));
    rig.press({{kLButton, 160, 105}});
    rig.editor->idle();
    EXPECT_TRUE(splash->isShown());
    EXPECT_EQ(rig.pixel(30, 30), CColor(200, 100, 0));
    // A click on the click area does nothing now; a click on the picture hides it.
    rig.press({{kLButton, 160, 105}});
    EXPECT_TRUE(splash->isShown());
    rig.press({{kLButton, 30, 30}});
    rig.editor->idle();
    EXPECT_FALSE(splash->isShown());
    EXPECT_EQ(rig.pixel(30, 30), CColor(9, 9, 9));
    // Three clicks but two reports: the one on the click area while the picture showed changed
    // nothing.
    ASSERT_EQ(rig.listener.reports.size(), 2u);
    EXPECT_EQ(rig.listener.reports[0].second, 1.0f);
    EXPECT_EQ(rig.listener.reports[1].second, 0.0f);
}
