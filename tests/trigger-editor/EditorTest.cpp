#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "controls/CTextButton.h"
#include "controls/CValueKnob.h"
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
    EditorStage stage;
    ERect* reported = nullptr;
    ASSERT_TRUE(stage.editor->getRect(&reported));
    EXPECT_EQ(reported->right - reported->left, 600);
    EXPECT_EQ(reported->bottom - reported->top, 200);
    EXPECT_EQ(stage.editor->getFrame()->getViewSize(), CRect(0, 0, 700, 200));
    ASSERT_NE(stage.editor->getFrame()->getBackground(), nullptr);

    struct Place {
        CRect rect;  // a knob's as made (x, y, x + 37, y + 39) less its two hidden rows
        int tag;
    };
    const auto knob = [](int x, int y, int tag) { return Place{CRect(x, y, x + 37, y + 37), tag}; };
    const Place places[] = {
        {CRect(12, 179, 82, 193), kFilterListen},   {CRect(98, 179, 150, 193), kPlayMode},
        {CRect(487, 80, 547, 95), kMultiMode},      {CRect(9, 35, 28, 178), kLowCutFreq},
        {CRect(29, 35, 48, 178), kHighCutFreq},     knob(49, 32, kPeakFreq),
        knob(49, 82, kPeakGain),                    knob(49, 132, kPeakQ),
        knob(97, 32, kPreTriggerGain),              knob(97, 81, kHoldTime),
        knob(97, 132, kTriggerSmooth),              knob(485, 20, kLevelMod),
        knob(520, 20, kFilterMod),                  knob(555, 20, kPitchMod),
        knob(545, 70, kCrossfade),                  knob(520, 120, kDryLevel),
        knob(555, 120, kWetLevel),                  knob(418, 32, kSampleLevel),
        knob(418, 82, kSamplePitch),                knob(418, 132, kSamplePanorama),
        {CRect(135, 33, 150, 162), kTriggerLevel},  {CRect(466, 30, 481, 159), 0},
        {CRect(180, 30, 415, 160), 0},              {CRect(180, 179, 235, 193), 9999},
        {CRect(240, 179, 315, 193), 9999},          {CRect(375, 179, 405, 193), 9999},
        {CRect(340, 179, 370, 193), 9999},          {CRect(205, 9, 450, 20), 0},
        {CRect(160, 35, 175, 171), kSampleSelect},  {CRect(470, 162, 598, 182), 9999},
    };
    CFrame* frame = stage.editor->getFrame();
    ASSERT_EQ(frame->getNbViews(), static_cast<int>(std::size(places)));
    for (int i = 0; i < frame->getNbViews(); ++i) {
        SCOPED_TRACE(i);
        auto* control = dynamic_cast<CControl*>(frame->getView(i));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->getViewSize(), places[i].rect);
        EXPECT_EQ(control->getTag(), places[i].tag);
        // Knobs and sliders restore the plug-in's default with Control-click.
        if (dynamic_cast<CValueKnob*>(control) || dynamic_cast<CTrackSlider*>(control)) {
            EXPECT_EQ(control->getDefaultValue(), stage.effect->getParameterDefault(control->getTag()));
            EXPECT_EQ(control->getValue(), stage.effect->getParameter(control->getTag()));
        }
    }
    EXPECT_NE(dynamic_cast<CTextToggle*>(frame->getView(0)), nullptr);
    EXPECT_NE(dynamic_cast<CWaveDisplay*>(frame->getView(22)), nullptr);
    EXPECT_NE(dynamic_cast<CSplashScreen*>(frame->getView(29)), nullptr);
    EXPECT_EQ(stage.editor->getSlotSelector()->cellCount, 1) << "refreshed: no sample yet";

    stage.editor->close();
    EXPECT_EQ(stage.editor->getFrame(), nullptr);
    EXPECT_EQ(stage.editor->getWaveDisplay(), nullptr);
    EXPECT_EQ(stage.editor->getControl(kTriggerLevel), nullptr);
    stage.editor->setParameter(kTriggerLevel, 0.3f);  // closed: nothing to set
    stage.editor->idle();
    ASSERT_TRUE(stage.editor->open(nullptr));
}

TEST(TriggerEditor, PathDisplayKeepsTheEndOfLongPaths) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const std::string sixty = "/home/someone/samples/" + std::string(29, 'k') + "/kick.wav";  // 60
    const std::string fifty = "/samples/" + std::string(33, 's') + "/snr.wav";              // 50
    ASSERT_EQ(sixty.size(), 60u);
    ASSERT_EQ(fifty.size(), 50u);
    const Case cases[] = {{sixty, ".." + sixty.substr(12)}, {fifty, fifty}, {"", ""}};
    EditorStage stage;
    for (const Case& c : cases) {
        stage.effect->setCurrentSamplePath(c.path.c_str());
        stage.editor->refreshControls();
        stage.editor->idle();  // the controls take what was noted on the editor's thread
        EXPECT_EQ(std::string(stage.editor->getPathDisplay()->text), c.shown);
    }
    // A program change forgets the path, and the display shows it.
    stage.effect->setCurrentSamplePath(fifty.c_str());
    stage.effect->setProgram(0);
    stage.editor->idle();
    EXPECT_EQ(std::string(stage.editor->getPathDisplay()->text), "");
}

TEST(TriggerEditor, SelectorAndZonesFollowTheSampleCount) {
    ScratchFolder folder;
    EditorStage stage;
    EXPECT_EQ(stage.editor->getSlotSelector()->cellCount, 1);
    EXPECT_EQ(stage.editor->getZoneMeter()->splitCount, 0);
    for (int i = 0; i < 9; ++i) {
        const std::string path = folder.file("hit" + std::to_string(i) + ".wav");
        ASSERT_TRUE(writeWav(path, 1, 100, [](int f, int) { return f % 2 ? 0.5 : -0.5; }));
        ASSERT_TRUE(stage.effect->loadSample(path.c_str(), i));
    }
    stage.editor->idle();
    EXPECT_EQ(stage.editor->getSlotSelector()->cellCount, 9);
    CZoneMeter* zones = stage.editor->getZoneMeter();
    EXPECT_EQ(zones->splitCount, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(zones->splits[i], stage.effect->getVelocitySplit(i)) << i;

    // A dragged marker goes to the plug-in.
    zones->dragIndex = 3;
    zones->splits[3] = 0.555f;
    stage.editor->valueChanged(stage.context(), zones);
    EXPECT_EQ(stage.effect->getVelocitySplit(3), 0.555f);
}

TEST(TriggerEditor, MultiModeMenuShowsZonesOnlyForVelocityModes) {
    struct Case {
        int entry;
        float sent;
        bool zoned;
    };
    const Case cases[] = {{3, 0.6f, false}, {4, 0.8f, true}, {0, 0.0f, true}, {5, 1.0f, false}, {2, 0.4f, false}};
    EditorStage stage;
    auto* menu = static_cast<CModeMenu*>(stage.editor->getControl(kMultiMode));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        stage.calls.clear();
        menu->setValue(static_cast<float>(c.entry));  // what choosing entry k leaves in the menu
        stage.editor->valueChanged(stage.context(), menu);
        EXPECT_EQ(stage.automated(kMultiMode), std::vector<float>{c.sent});
        EXPECT_FLOAT_EQ(menu->getValue(), c.sent) << "the plug-in's answer";
        EXPECT_EQ(stage.editor->getZoneMeter()->hideMarkers, !c.zoned);
        EXPECT_EQ(stage.editor->getCrossfadeKnob()->inactive, !c.zoned);
    }

    // Chosen with the mouse from the kit's list: press, move to "stack" (the fourth entry, 16 pixels
    // each from the menu's top edge) and release there.
    stage.calls.clear();
    stage.window()->script(kLButton, 500, 85);
    stage.window()->script(kLButton, 500, 80 + 1 + 3 * 16 + 8);
    stage.window()->script(0, 500, 80 + 1 + 3 * 16 + 8);
    stage.window()->script(0, 500, 80 + 1 + 3 * 16 + 8);
    stage.window()->press(500, 85, kLButton);
    EXPECT_EQ(stage.automated(kMultiMode), std::vector<float>{0.6f});
    EXPECT_TRUE(stage.editor->getZoneMeter()->hideMarkers);

    // Play Mode scales by its three entries.
    auto* play = static_cast<CModeMenu*>(stage.editor->getControl(kPlayMode));
    stage.calls.clear();
    play->setValue(1.0f);
    stage.editor->valueChanged(stage.context(), play);
    EXPECT_EQ(stage.automated(kPlayMode), std::vector<float>{0.5f});
}

TEST(TriggerEditor, PanoramaKnobShowsOnlyItsFaceWithoutASecondOutput) {
    EditorStage stage;
    CValueKnob* knob = stage.editor->getPanoramaKnob();
    for (bool connected : {false, true, false}) {
        stage.secondOutputConnected = connected;
        stage.processBlock();
        stage.editor->refreshControls();
        stage.editor->idle();
        EXPECT_EQ(knob->inactive, !connected);
    }
    // Only the face: the picture does not change with the value.
    stage.editor->idle();
    const auto picture = [&] {
        std::vector<std::uint32_t> pixels;
        const PixelSurface& s = stage.editor->getFrame()->getSurface();
        const CRect r = knob->getViewSize();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.push_back(s.pixels[static_cast<std::size_t>(y) * s.width + x]);
        return pixels;
    };
    const auto before = picture();
    stage.effect->setParameter(kSamplePanorama, 0.0f);
    stage.editor->idle();
    EXPECT_EQ(picture(), before);
    stage.secondOutputConnected = true;
    stage.processBlock();
    stage.editor->refreshControls();
    stage.editor->idle();
    EXPECT_NE(picture(), before);
}

TEST(TriggerEditor, IdlePassesMetersAndAuditionOn) {
    ScratchFolder folder;
    EditorStage stage;
    stage.effect->detectorLevel = 0.7f;
    stage.effect->hitLevel = 0.4f;
    stage.editor->idle();
    EXPECT_FLOAT_EQ(stage.editor->getTriggerFader()->getMeter().level, 0.7f);
    EXPECT_FLOAT_EQ(stage.editor->getZoneMeter()->getMeter().level, 0.4f);
    EXPECT_FLOAT_EQ(stage.effect->detectorLevel.load(), -0.1f);
    EXPECT_FLOAT_EQ(stage.effect->hitLevel.load(), -0.1f);
    stage.editor->idle();  // nothing new: the levels stay
    EXPECT_FLOAT_EQ(stage.editor->getTriggerFader()->getMeter().level, 0.7f);

    // Holding the waveform auditions only while a sample is selected. The idles inside the hold
    // pass the level on; the release reaches the plug-in at the next idle.
    const auto hold = [&] {
        for (int i = 0; i < 3; ++i) stage.window()->script(kLButton, 300, 100);
        stage.window()->press(300, 100, kLButton);
    };
    hold();
    EXPECT_EQ(stage.effect->auditionLevel.load(), 0.0f) << "no sample";
    const std::string path = folder.file("tom.wav");
    ASSERT_TRUE(writeWav(path, 1, 500, [](int f, int) { return f < 10 ? 0.8 : 0.0; }));
    ASSERT_TRUE(stage.editor->loadPath(path.c_str()));
    hold();
    EXPECT_EQ(stage.effect->auditionLevel.load(), 1.0f);
    EXPECT_EQ(stage.editor->getWaveDisplay()->getAuditionLevel(), 0.0f);
    stage.editor->idle();
    EXPECT_EQ(stage.effect->auditionLevel.load(), 0.0f);
}

TEST(TriggerEditor, LoadPathRecordsThePathAndRefusesOnesTooLongToKeep) {
    ScratchFolder folder;
    EditorStage stage;
    const std::string good = folder.file("snare.wav");
    ASSERT_TRUE(writeWav(good, 2, 300, [](int f, int c) { return (f % 7) * (c ? 0.1 : -0.1); }));
    ASSERT_TRUE(stage.editor->loadPath(good.c_str()));
    EXPECT_EQ(stage.effect->getSampleCount(), 1);
    EXPECT_NE(std::string(stage.editor->getPathDisplay()->text).find("snare.wav"), std::string::npos);

    // A failed load still records its path, so "next" continues from it.
    const std::string bad = folder.file("notes.txt");
    {
        std::ofstream text(bad);
        text << "not a sample\n";
    }
    EXPECT_FALSE(stage.editor->loadPath(bad.c_str()));
    char current[256];
    stage.effect->getCurrentSamplePath(current);
    EXPECT_EQ(std::string(current), bad);

    // A dropped path of 300 characters fits the view's buffer but not the plug-in's: refused whole.
    const std::string tooLong = "/" + std::string(299, 'p');
    CPoint where(300, 100);
    const char* item = tooLong.c_str();
    EXPECT_TRUE(stage.editor->getWaveDisplay()->onDrop(const_cast<void**>(reinterpret_cast<const void* const*>(&item)), 1,
                                                       kDropFiles, where));
    stage.editor->idle();
    EXPECT_EQ(stage.editor->getWaveDisplay()->pendingPath[0], 0);
    stage.effect->getCurrentSamplePath(current);
    EXPECT_EQ(std::string(current), bad) << "nothing changed";
    EXPECT_FALSE(stage.editor->loadPath(tooLong.c_str()));
}

TEST(TriggerEditor, DroppedFileLoadsAtTheNextIdle) {
    ScratchFolder folder;
    EditorStage stage;
    const std::string kick = folder.file("kick.wav"), snare = folder.file("snare.wav");
    ASSERT_TRUE(writeWav(kick, 1, 300, [](int f, int) { return f < 50 ? 0.9 : 0.0; }));
    ASSERT_TRUE(writeWav(snare, 1, 300, [](int f, int) { return f < 50 ? 0.5 : 0.0; }));
    const char* files[] = {kick.c_str(), snare.c_str()};
    EXPECT_TRUE(stage.window()->drop(files, 2, 300, 100));
    EXPECT_EQ(stage.effect->getSampleCount(), 0) << "nothing loads inside the drop";
    stage.editor->idle();
    EXPECT_EQ(stage.effect->getSampleCount(), 1);
    EXPECT_EQ(std::string(stage.effect->getSlotPath(0)), kick);
    EXPECT_EQ(stage.editor->getWaveDisplay()->pendingPath[0], 0);
    EXPECT_NE(stage.effect->getDisplayedOverview(0), nullptr);
}

TEST(TriggerEditor, RemoveButtonEmptiesTheSelectedSlot) {
    ScratchFolder folder;
    EditorStage stage;
    const std::string path = folder.file("clap.wav");
    ASSERT_TRUE(writeWav(path, 1, 300, [](int f, int) { return f < 50 ? 0.9 : 0.0; }));
    ASSERT_TRUE(stage.editor->loadPath(path.c_str()));
    CTextButton* remove = stage.editor->getRemoveButton();
    stage.window()->script(kLButton, 250, 185);
    stage.window()->press(250, 185, kLButton);
    EXPECT_EQ(stage.effect->getSampleCount(), 0);
    EXPECT_EQ(remove->getValue(), 0.0f);
    EXPECT_EQ(stage.editor->getSlotSelector()->cellCount, 1);
}

TEST(TriggerEditor, ParameterChangesReachTheirControls) {
    EditorStage stage;
    stage.effect->setParameter(kTriggerLevel, 0.25f);
    stage.editor->idle();
    EXPECT_FLOAT_EQ(stage.editor->getTriggerFader()->getValue(), 0.25f);
    stage.effect->setParameter(kLowCutFreq, 0.75f);
    stage.editor->idle();
    EXPECT_FLOAT_EQ(stage.editor->getControl(kLowCutFreq)->getValue(), 0.75f);
    stage.effect->setParameter(kFilterListen, 0.7f);  // the plug-in makes it 1
    stage.editor->idle();
    EXPECT_FLOAT_EQ(stage.editor->getControl(kFilterListen)->getValue(), 1.0f);

    // A fader drag reaches the host as automation inside an edit bracket.
    stage.calls.clear();
    for (int y : {100, 40, 40}) stage.window()->script(kLButton, 142, y);
    stage.window()->press(142, 100, kLButton);
    std::vector<int> opcodes;
    for (const HostCallRecord& call : stage.calls)
        if (call.index == kTriggerLevel && call.opcode != audioMasterPinConnected) opcodes.push_back(call.opcode);
    ASSERT_GE(opcodes.size(), 3u);
    EXPECT_EQ(opcodes.front(), audioMasterBeginEdit);
    EXPECT_EQ(opcodes.back(), audioMasterEndEdit);
    EXPECT_FLOAT_EQ(stage.effect->getParameter(kTriggerLevel), 1.0f - (40.0f - 35.0f) / 123.0f);
}

}  // namespace
