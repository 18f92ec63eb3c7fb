/*
 * Runs the trigger editor against its plug-in, with a fresh DrumletEditorRig in each test. Changes
 * made on the plug-in's side (parameters, sample path, meter levels) show in the controls after
 * editor->idle(), so a test calls it before reading them back. Changes made at a control go the
 * other way, through valueChanged() or a pointer press on the rig's window, and are read from the
 * effect or from rig.calls, the recorded host calls. Pointer states must be queued with script()
 * before press(), which returns only when the whole gesture is over.
 */
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controls/CTextButton.h"
#include "controls/CValueKnob.h"
#include "kit/CBitmap.h"
#include "kit/COptionMenu.h"
#include "kit/CSplashScreen.h"
#include "tests/support/TestWav.h"
#include "tests/support/DrumletEditorRig.h"
#include "trigger/editor/CMeterFader.h"
#include "trigger/editor/CModeMenu.h"
#include "trigger/editor/CSlotSelector.h"
#include "trigger/editor/CTextDisplay.h"
#include "trigger/editor/CTrackSlider.h"
#include "trigger/editor/CWaveDisplay.h"
#include "trigger/editor/CZoneMeter.h"
#include "trigger/engine/ParamIndex.h"

namespace {

TEST(TriggerEditor, LaysOutItsControlsInOrderOnAWiderFrame) {
    DrumletEditorRig rig;
    ERect* reported = nullptr;
    // The dispatcher gets the address of the pointer, and the plug-in points it at a rectangle of
    // its own; the test only reads it.
    ASSERT_EQ(rig.vst->dispatcher(effEditGetRect, 0, 0, &reported, 0.0f), 1);
    EXPECT_EQ(reported->right - reported->left, 600);
    EXPECT_EQ(reported->bottom - reported->top, 200);
    // The frame is 100 pixels wider than the rectangle given to the host, so the two widths have
    // to be checked apart.
    EXPECT_EQ(rig.editor->getFrame()->getViewSize(), CRect(0, 0, 700, 200));
    ASSERT_NE(rig.editor->getFrame()->getBackground(), nullptr);

    struct Place {
        CRect rect;  // a knob's as made (x, y, x + 37, y + 39) less its two hidden rows
        int tag;
    };
    // Takes the visible height, 37 rows: knob(49, 32, kPeakFreq) stands for the rectangle 49, 32,
    // 86, 69.
    const auto knob = [](int x, int y, int tag) { return Place{CRect(x, y, x + 37, y + 37), tag}; };
    // Entry i is compared with the frame's view i, so the order is part of what is tested. A
    // control added in the middle shifts the entries after it, and the views looked up by number
    // below (24 and 31) with them.
    const Place places[] = {
        {CRect(12, 179, 82, 193), kFilterListen},   {CRect(98, 179, 150, 193), kPlayMode},
        {CRect(487, 80, 547, 95), kMultiMode},      {CRect(411, 179, 458, 193), kLookahead},
        {CRect(9, 35, 28, 178), kLowCutFreq},
        {CRect(29, 35, 48, 178), kHighCutFreq},     knob(49, 32, kPeakFreq),
        knob(49, 82, kPeakGain),                    knob(49, 132, kPeakQ),
        knob(97, 32, kPreTriggerGain),              knob(97, 81, kHoldTime),
        knob(97, 132, kTriggerSmooth),              knob(485, 20, kLevelMod),
        knob(520, 20, kFilterMod),                  knob(555, 20, kPitchMod),
        knob(545, 70, kCrossfade),                  knob(485, 120, kRetrigger),
        knob(520, 120, kDryLevel),
        knob(555, 120, kWetLevel),                  knob(418, 32, kSampleLevel),
        knob(418, 82, kSamplePitch),                knob(418, 132, kSamplePanorama),
        {CRect(135, 33, 150, 162), kTriggerLevel},  {CRect(466, 30, 481, 159), 0},
        {CRect(180, 30, 415, 160), 0},              {CRect(180, 179, 235, 193), 9999},
        {CRect(240, 179, 315, 193), 9999},          {CRect(375, 179, 405, 193), 9999},
        {CRect(340, 179, 370, 193), 9999},          {CRect(205, 9, 450, 20), 0},
        {CRect(160, 35, 175, 171), kSampleSelect},  {CRect(470, 162, 598, 182), 9999},
        {CRect(316, 179, 339, 193), 9999},
        // The fingerprint's: "learn", its status, and "Match" shown as its value.
        {CRect(232, 163, 266, 177), 9999},          {CRect(269, 164, 340, 176), 0},
        {CRect(370, 163, 408, 177), kMatch},
    };
    CFrame* frame = rig.editor->getFrame();
    // Fatal on purpose: the loop reads places[i] for each view of the frame, and one view too many
    // would run past the end of the array.
    ASSERT_EQ(frame->getNbViews(), static_cast<int>(std::size(places)));
    for (int i = 0; i < frame->getNbViews(); ++i) {
        SCOPED_TRACE(i);
        auto* control = dynamic_cast<CControl*>(frame->getView(i));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getViewSize(), places[i].rect);
        EXPECT_EQ(control->getTag(), places[i].tag);
        // Knobs and sliders restore the plug-in's default with Control-click.
        if (dynamic_cast<CValueKnob*>(control) || dynamic_cast<CTrackSlider*>(control)) {
            // The tag of a knob or slider is also its parameter number, so the plug-in can be
            // asked for the default and the current value with it.
            EXPECT_EQ(control->getDefaultValue(), rig.effect->getParameterDefault(control->getTag()));
            EXPECT_EQ(control->getValue(), rig.effect->getParameter(control->getTag()));
        }
    }
    // Rectangle and tag do not tell the kind of a control, so three positions are checked by type
    // as well.
    EXPECT_NE(dynamic_cast<CTextToggle*>(frame->getView(0)), nullptr);
    EXPECT_NE(dynamic_cast<CWaveDisplay*>(frame->getView(24)), nullptr);
    EXPECT_NE(dynamic_cast<CSplashScreen*>(frame->getView(31)), nullptr);
    EXPECT_EQ(rig.editor->getSlotSelector()->cellCount, 1) << "refreshed: no sample yet";

    rig.editor->close();
    EXPECT_EQ(rig.editor->getFrame(), nullptr);
    EXPECT_EQ(rig.editor->getWaveDisplay(), nullptr);
    EXPECT_EQ(rig.editor->getControl(kTriggerLevel), nullptr);
    rig.editor->setParameter(kTriggerLevel, 0.3f);  // closed: nothing to set
    // Must cope with the frame and its controls being gone, like setParameter() before it.
    rig.editor->idle();
    ASSERT_TRUE(rig.editor->open(nullptr));
}

TEST(TriggerEditor, PathDisplayKeepsTheEndOfLongPaths) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const std::string sixty = "/home/someone/samples/" + std::string(29, 'k') + "/kick.wav";  // 60
    const std::string fifty = "/samples/" + std::string(33, 's') + "/snr.wav";              // 50
    // The expected texts depend on these lengths, so a miscounted literal stops the test here
    // instead of failing later as a wrong display.
    ASSERT_EQ(sixty.size(), 60u);
    ASSERT_EQ(fifty.size(), 50u);
    // The display holds 50 characters. Of 60, the first 12 go and ".." takes their place: 2 + 48 =
    // 50. A path of exactly 50 is shown whole.
    const Case cases[] = {{sixty, ".." + sixty.substr(12)}, {fifty, fifty}, {"", ""}};
    DrumletEditorRig rig;
    // The cases share one editor, so the empty path, coming last, also proves that the text before
    // it is cleared.
    for (const Case& c : cases) {
        rig.effect->setCurrentSamplePath(c.path.c_str());
        rig.editor->refreshControls();
        rig.editor->idle();  // the controls take what was noted on the editor's thread
        EXPECT_EQ(std::string(rig.editor->getPathDisplay()->text), c.shown);
    }
    // A program change forgets the path, and the display shows it.
    rig.effect->setCurrentSamplePath(fifty.c_str());
    rig.effect->setProgram(0);
    // There is no refreshControls() this time: setProgram() alone has to bring the display up to
    // date by the next idle.
    rig.editor->idle();
    EXPECT_EQ(std::string(rig.editor->getPathDisplay()->text), "");
}

// Nine samples give nine cells and eight splits, one between each two neighbours. With no sample
// there is still one cell, and no split.
TEST(TriggerEditor, SelectorAndZonesFollowTheSampleCount) {
    ScratchFolder folder;
    DrumletEditorRig rig;
    EXPECT_EQ(rig.editor->getSlotSelector()->cellCount, 1);
    EXPECT_EQ(rig.editor->getZoneMeter()->splitCount, 0);
    for (int i = 0; i < 9; ++i) {
        const std::string path = folder.file("hit" + std::to_string(i) + ".wav");
        ASSERT_TRUE(writeWav(path, 1, 100, [](int f, int) { return f % 2 ? 0.5 : -0.5; }));
        ASSERT_TRUE(rig.effect->loadSample(path.c_str(), i));
    }
    rig.editor->idle();
    EXPECT_EQ(rig.editor->getSlotSelector()->cellCount, 9);
    CZoneMeter* zones = rig.editor->getZoneMeter();
    EXPECT_EQ(zones->splitCount, 8);
    // Compared exactly, since the meter should hold the plug-in's own floats and not values worked
    // out again.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(zones->splits[i], rig.effect->getVelocitySplit(i)) << i;

    // A dragged marker goes to the plug-in.
    zones->dragIndex = 3;
    zones->splits[3] = 0.555f;
    // valueChanged() is handed only the control, so dragIndex is what says which split moved;
    // 0.555 must arrive at split 3 and unrounded.
    rig.editor->valueChanged(rig.context(), zones);
    EXPECT_EQ(rig.effect->getVelocitySplit(3), 0.555f);
}

TEST(TriggerEditor, MultiModeMenuShowsZonesOnlyForVelocityModes) {
    struct Case {
        int entry;
        float sent;
        bool zoned;
    };
    // Six entries spread over 0 to 1 in steps of 1 / 5, so entry 3 is sent as 3 / 5 = 0.6. The
    // order takes the zones from hidden to shown and back, which tests both changes.
    const Case cases[] = {{3, 0.6f, false}, {4, 0.8f, true}, {0, 0.0f, true}, {5, 1.0f, false}, {2, 0.4f, false}};
    DrumletEditorRig rig;
    auto* menu = static_cast<CModeMenu*>(rig.editor->getControl(kMultiMode));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Drops the calls of the case before, so that automated() returns just the one value this
        // choice sends.
        rig.calls.clear();
        menu->setValue(static_cast<float>(c.entry));  // what choosing entry k leaves in the menu
        rig.editor->valueChanged(rig.context(), menu);
        EXPECT_EQ(rig.automated(kMultiMode), std::vector<float>{c.sent});
        // The menu's value changes its meaning here: it held the entry's index before
        // valueChanged() and holds the parameter's 0 to 1 value after it.
        EXPECT_FLOAT_EQ(menu->getValue(), c.sent) << "the plug-in's answer";
        EXPECT_EQ(rig.editor->getZoneMeter()->hideMarkers, !c.zoned);
        EXPECT_EQ(rig.editor->getCrossfadeKnob()->inactive, !c.zoned);
    }

    // Chosen with the mouse from the kit's list: press, move to "stack" (the fourth entry, 16 pixels
    // each from the menu's top edge) and release there.
    rig.calls.clear();
    rig.window()->script(kLButton, 500, 85);
    // Row 137: the menu's top edge at 80, one pixel more, three entries of 16 above the fourth,
    // and 8 to reach that entry's middle.
    rig.window()->script(kLButton, 500, 80 + 1 + 3 * 16 + 8);
    rig.window()->script(0, 500, 80 + 1 + 3 * 16 + 8);
    rig.window()->script(0, 500, 80 + 1 + 3 * 16 + 8);
    rig.window()->press(500, 85, kLButton);
    EXPECT_EQ(rig.automated(kMultiMode), std::vector<float>{0.6f});
    EXPECT_TRUE(rig.editor->getZoneMeter()->hideMarkers);

    // Play Mode scales by its three entries.
    auto* play = static_cast<CModeMenu*>(rig.editor->getControl(kPlayMode));
    rig.calls.clear();
    // The middle one of three entries, sent as 1 / 2 = 0.5.
    play->setValue(1.0f);
    rig.editor->valueChanged(rig.context(), play);
    EXPECT_EQ(rig.automated(kPlayMode), std::vector<float>{0.5f});
}

TEST(TriggerEditor, PanoramaKnobShowsOnlyItsFaceWithoutASecondOutput) {
    DrumletEditorRig rig;
    CValueKnob* knob = rig.editor->getPanoramaKnob();
    // Going off, on and off again shows that the knob also returns to its bare face after it has
    // been active.
    for (bool connected : {false, true, false}) {
        rig.secondOutputConnected = connected;
        // The connection is set first so that this block already runs with it; the refresh and the
        // idle then carry the result to the knob.
        rig.processBlock();
        rig.editor->refreshControls();
        rig.editor->idle();
        EXPECT_EQ(knob->inactive, !connected);
    }
    // Only the face: the picture does not change with the value.
    rig.editor->idle();
    // Copies the knob's pixels out of the frame's surface, row by row. The right and bottom edges
    // are exclusive, and a row is s.width pixels long, not the knob's width.
    const auto picture = [&] {
        std::vector<std::uint32_t> pixels;
        const PixelSurface& s = rig.editor->getFrame()->getSurface();
        const CRect r = knob->getViewSize();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.push_back(s.pixels[static_cast<std::size_t>(y) * s.width + x]);
        return pixels;
    };
    const auto before = picture();
    rig.effect->setParameter(kSamplePanorama, 0.0f);
    rig.editor->idle();
    EXPECT_EQ(picture(), before);
    rig.secondOutputConnected = true;
    rig.processBlock();
    rig.editor->refreshControls();
    rig.editor->idle();
    // The parameter has not moved since the last comparison, so the difference comes from the
    // connection alone.
    EXPECT_NE(picture(), before);
}

TEST(TriggerEditor, IdlePassesMetersAndAuditionOn) {
    ScratchFolder folder;
    DrumletEditorRig rig;
    // Set by hand in place of audio processing; idle() is what collects both levels.
    rig.effect->detectorLevel = 0.7f;
    rig.effect->hitLevel = 0.4f;
    rig.editor->idle();
    EXPECT_FLOAT_EQ(rig.editor->getTriggerFader()->getMeter().level, 0.7f);
    EXPECT_FLOAT_EQ(rig.editor->getZoneMeter()->getMeter().level, 0.4f);
    // Taking a level leaves -0.1 behind, below any real level, which marks it as already taken.
    // Without that mark the next idle would pass the same level on again.
    EXPECT_FLOAT_EQ(rig.effect->detectorLevel.load(), -0.1f);
    EXPECT_FLOAT_EQ(rig.effect->hitLevel.load(), -0.1f);
    rig.editor->idle();  // nothing new: the levels stay
    EXPECT_FLOAT_EQ(rig.editor->getTriggerFader()->getMeter().level, 0.7f);

    // Holding the waveform auditions only while a sample is selected. The idles inside the hold
    // pass the level on; the release reaches the plug-in at the next idle.
    const auto hold = [&] {
        // Only held states are queued; when they run out the button counts as released, which ends
        // the press.
        for (int i = 0; i < 3; ++i) rig.window()->script(kLButton, 300, 100);
        rig.window()->press(300, 100, kLButton);
    };
    hold();
    EXPECT_EQ(rig.effect->auditionLevel.load(), 0.0f) << "no sample";
    const std::string path = folder.file("tom.wav");
    ASSERT_TRUE(writeWav(path, 1, 500, [](int f, int) { return f < 10 ? 0.8 : 0.0; }));
    ASSERT_TRUE(rig.editor->loadPath(path.c_str()));
    hold();
    EXPECT_EQ(rig.effect->auditionLevel.load(), 1.0f);
    EXPECT_EQ(rig.editor->getWaveDisplay()->getAuditionLevel(), 0.0f);
    rig.editor->idle();
    EXPECT_EQ(rig.effect->auditionLevel.load(), 0.0f);
}

TEST(TriggerEditor, LoadPathRecordsThePathAndRefusesOnesTooLongToKeep) {
    ScratchFolder folder;
    DrumletEditorRig rig;
    const std::string good = folder.file("snare.wav");
    ASSERT_TRUE(writeWav(good, 2, 300, [](int f, int c) { return (f % 7) * (c ? 0.1 : -0.1); }));
    ASSERT_TRUE(rig.editor->loadPath(good.c_str()));
    EXPECT_EQ(rig.effect->getSampleCount(), 1);
    // Searched for rather than compared, because a long folder path is cut at the front while the
    // file name at the end stays.
    EXPECT_NE(std::string(rig.editor->getPathDisplay()->text).find("snare.wav"), std::string::npos);

    // A failed load still records its path, so "next" continues from it.
    const std::string bad = folder.file("notes.txt");
    {
        // The inner block ends the stream's life, so the text is flushed and the file closed
        // before loadPath() opens it.
        std::ofstream text(bad);
        text << "not a sample\n";
    }
    EXPECT_FALSE(rig.editor->loadPath(bad.c_str()));
    // getCurrentSamplePath() is told no size, so the caller has to bring room for the longest path
    // the plug-in keeps.
    char current[256];
    rig.effect->getCurrentSamplePath(current);
    EXPECT_EQ(std::string(current), bad);

    // A dropped path of 300 characters fits the view's buffer but not the plug-in's: refused whole.
    const std::string tooLong = "/" + std::string(299, 'p');
    CPoint where(300, 100);
    const char* item = tooLong.c_str();
    // The view accepts the drop and only stores the path; whether the plug-in can keep it is
    // decided at the next idle.
    EXPECT_TRUE(rig.editor->getWaveDisplay()->onDrop(const_cast<void**>(reinterpret_cast<const void* const*>(&item)), 1,
                                                       kDropFiles, where));
    rig.editor->idle();
    // Cleared although the path was refused; left in place, it would be tried again at each idle.
    EXPECT_EQ(rig.editor->getWaveDisplay()->pendingPath[0], 0);
    rig.effect->getCurrentSamplePath(current);
    EXPECT_EQ(std::string(current), bad) << "nothing changed";
    EXPECT_FALSE(rig.editor->loadPath(tooLong.c_str()));
}

TEST(TriggerEditor, DroppedFileLoadsAtTheNextIdle) {
    ScratchFolder folder;
    DrumletEditorRig rig;
    const std::string kick = folder.file("kick.wav"), snare = folder.file("snare.wav");
    ASSERT_TRUE(writeWav(kick, 1, 300, [](int f, int) { return f < 50 ? 0.9 : 0.0; }));
    ASSERT_TRUE(writeWav(snare, 1, 300, [](int f, int) { return f < 50 ? 0.5 : 0.0; }));
    const char* files[] = {kick.c_str(), snare.c_str()};
    // Of several dropped files only the first is taken, so the count below is 1 and slot 0 holds
    // the kick.
    EXPECT_TRUE(rig.window()->drop(files, 2, 300, 100));
    EXPECT_EQ(rig.effect->getSampleCount(), 0) << "nothing loads inside the drop";
    rig.editor->idle();
    EXPECT_EQ(rig.effect->getSampleCount(), 1);
    EXPECT_EQ(std::string(rig.effect->getSlotPath(0)), kick);
    EXPECT_EQ(rig.editor->getWaveDisplay()->pendingPath[0], 0);
    EXPECT_NE(rig.effect->getDisplayedOverview(0), nullptr);
}

TEST(TriggerEditor, RemoveButtonEmptiesTheSelectedSlot) {
    ScratchFolder folder;
    DrumletEditorRig rig;
    const std::string path = folder.file("clap.wav");
    ASSERT_TRUE(writeWav(path, 1, 300, [](int f, int) { return f < 50 ? 0.9 : 0.0; }));
    ASSERT_TRUE(rig.editor->loadPath(path.c_str()));
    CTextButton* remove = rig.editor->getRemoveButton();
    rig.window()->script(kLButton, 250, 185);
    rig.window()->press(250, 185, kLButton);
    // The test calls no idle() after the press: slot, button and selector must all be settled when
    // press() returns.
    EXPECT_EQ(rig.effect->getSampleCount(), 0);
    EXPECT_EQ(remove->getValue(), 0.0f);
    EXPECT_EQ(rig.editor->getSlotSelector()->cellCount, 1);
}

TEST(TriggerEditor, ParameterChangesReachTheirControls) {
    DrumletEditorRig rig;
    rig.effect->setParameter(kTriggerLevel, 0.25f);
    rig.editor->idle();
    EXPECT_FLOAT_EQ(rig.editor->getTriggerFader()->getValue(), 0.25f);
    rig.effect->setParameter(kLowCutFreq, 0.75f);
    rig.editor->idle();
    EXPECT_FLOAT_EQ(rig.editor->getControl(kLowCutFreq)->getValue(), 0.75f);
    rig.effect->setParameter(kFilterListen, 0.7f);  // the plug-in makes it 1
    rig.editor->idle();
    EXPECT_FLOAT_EQ(rig.editor->getControl(kFilterListen)->getValue(), 1.0f);

    // A fader drag reaches the host as automation inside an edit bracket.
    rig.calls.clear();
    for (int y : {100, 40, 40}) rig.window()->script(kLButton, 142, y);
    rig.window()->press(142, 100, kLButton);
    std::vector<int> opcodes;
    // For audioMasterPinConnected the index is a pin number, which can equal a parameter's, so
    // those calls are left out.
    for (const HostCallRecord& call : rig.calls)
        if (call.index == kTriggerLevel && call.opcode != audioMasterPinConnected) opcodes.push_back(call.opcode);
    // Begin, at least one automated value, and end. Fatal, because front() and back() need a list
    // that is not empty.
    ASSERT_GE(opcodes.size(), 3u);
    EXPECT_EQ(opcodes.front(), audioMasterBeginEdit);
    EXPECT_EQ(opcodes.back(), audioMasterEndEdit);
    // The scale starts at row 35, two below the fader's top edge at 33, and is 123 rows long.
    // Released at row 40, the value is 1 - 5 / 123, about 0.959.
    EXPECT_FLOAT_EQ(rig.effect->getParameter(kTriggerLevel), 1.0f - (40.0f - 35.0f) / 123.0f);
}

TEST(TriggerEditor, NoControlPaintsOverThePanelsBorders) {
    // The outlines of the artwork's three panels: left, top, right and bottom edges.
    const CRect panels[] = {CRect(4, 20, 176, 197), CRect(178, 4, 458, 197), CRect(462, 4, 596, 197)};
    DrumletEditorRig rig;
    CBitmap* background = rig.editor->getFrame()->getBackground();
    ASSERT_NE(background, nullptr);
    // Checked because the bitmap's rows are stepped through below with a fixed 600, while the
    // surface uses its own width.
    ASSERT_EQ(background->getWidth(), 600);
    const PixelSurface& s = rig.editor->getFrame()->getSurface();
    // The look-ahead menu's widest entries too, and its redraw after a change.
    for (const float lookahead : {0.0f, 1.0f, 0.5f}) {
        SCOPED_TRACE(lookahead);
        rig.effect->setParameter(kLookahead, lookahead);
        rig.editor->idle();
        int painted = 0;
        for (const CRect& panel : panels)
            for (int y = panel.top; y <= panel.bottom; ++y)
                for (int x = panel.left; x <= panel.right; ++x) {
                    // Skips the panel's inside, where controls may draw. The loops include the
                    // right and bottom edges, since these belong to the outline.
                    if (x != panel.left && x != panel.right && y != panel.top && y != panel.bottom) continue;
                    const std::uint32_t shown = s.pixels[static_cast<std::size_t>(y) * s.width + x];
                    const std::uint32_t drawn = background->pixels()[static_cast<std::size_t>(y) * 600 + x];
                    // Compares the low 24 bits only; a difference in the top byte does not count
                    // as painting over.
                    if ((shown & 0xFFFFFFu) != (drawn & 0xFFFFFFu)) {
                        // Each wrong pixel is counted but only the first five are reported, so one
                        // misplaced control does not flood the log.
                        if (painted++ < 5) ADD_FAILURE() << "painted over at " << x << ", " << y;
                    }
                }
        EXPECT_EQ(painted, 0);
    }
}

}  // namespace
