// The waveform view reads overviews that the plug-in replaces and releases when samples change;
// it must never draw from one that was released (AddressSanitizer builds would catch it).
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "kit/CFrame.h"
#include <gtest/gtest.h>

#include "tests/support/TestWav.h"
#include "trigger/editor/CWaveDisplay.h"
#include "trigger/editor/TriggerEditor.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/TriggerEffect.h"
#include "trigger/plugin/Drumlet2.h"

namespace {

// What the waveform view shows in its column x: the rows of its sample's bands (not grey).
std::string shape(TriggerEditor& editor, int x) {
    const CRect view = editor.getWaveDisplay()->getViewSize();
    const PixelSurface& s = editor.getFrame()->getSurface();
    std::string rows;
    for (int y = view.top; y < view.bottom; ++y) {
        const CColor c = CColor::fromPacked(s.pixels[static_cast<std::size_t>(y) * s.width + view.left + x]);
        rows += c.red == 153 ? 'o' : c.red == 102 ? 'i' : '.';
    }
    return rows;
}

TEST(WaveDisplayHandOff, RedrawsAfterEveryReplacementFromTheCurrentOverview) {
    ScratchFolder folder;
    const std::string loud = folder.file("loud-mono.wav"), soft = folder.file("soft-stereo.wav");
    ASSERT_TRUE(writeWav(loud, 1, 4000, [](int f, int) { return 0.9 * std::sin(f * 0.05); }));
    ASSERT_TRUE(writeWav(soft, 2, 4000, [](int f, int c) { return (c ? 0.2 : 0.4) * std::sin(f * 0.05); }));

    auto effect = makeDrumlet2();
    auto* editor = static_cast<TriggerEditor*>(effect->editor());
    ASSERT_TRUE(editor->open(nullptr));
    editor->idle();
    const std::string empty = shape(*editor, 100);
    EXPECT_EQ(empty.find_first_not_of('.'), std::string::npos);

    ASSERT_TRUE(effect->loadSample(loud.c_str(), -1));
    editor->idle();
    const std::string mono = shape(*editor, 100);
    EXPECT_NE(mono, empty);

    // Replacing the selected sample releases the overview drawn a moment ago.
    ASSERT_TRUE(effect->loadSample(soft.c_str(), 0));
    editor->idle();
    const std::string stereo = shape(*editor, 100);
    EXPECT_NE(stereo, mono);
    EXPECT_EQ(stereo[64], '.') << "two channels, nothing at the centre";

    // Its level rescales what is drawn.
    effect->setParameter(kSampleLevel, 1.0f);
    editor->idle();
    EXPECT_NE(shape(*editor, 100), stereo);

    // A program change reloads every slot from its file, releasing all overviews.
    effect->setProgram(0);
    editor->idle();
    EXPECT_FALSE(shape(*editor, 100).empty());

    effect->removeSelectedSample();
    editor->idle();
    EXPECT_EQ(shape(*editor, 100), empty);
    editor->close();
}

}  // namespace
