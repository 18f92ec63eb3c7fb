// The editor's picture, pixel for pixel against the committed one: a pattern set, one step playing.
// A mismatch writes what was drawn beside the test (prickel-editor-actual.png); after a deliberate
// change of the artwork or the controls, that file becomes the new reference.
#include <fstream>
#include <iterator>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "kit/CBitmap.h"
#include "tests/spike/PrickelEditorRig.h"

using namespace spikeeditortest;

namespace {

const char* const kReference = SOURCE_DIR "/tests/spike/prickel-editor.png";

using SpikeEditorPicture = PrickelEditorRig;

TEST_F(SpikeEditorPicture, MatchesTheReference) {
    for (int s = 0; s < 32; ++s) {
        effect.setParameter(s, s % 4 == 0 ? 1.0f : s % 2 == 0 ? 0.375f : (s % 8) / 8.0f);
        effect.setParameter(32 + s, s % 8 == 4 ? 1.0f : 0.0f);
    }
    effect.setParameter(kLoopLen, 1.0f);
    effect.setParameter(kSwingAmount, 0.3f);
    effect.setParameter(kHumanize, 0.12f);
    effect.setParameter(kStepOffset, 2.0f / 31.0f);
    state.time.ppqPos = 0.75;  // step 3, played as pattern step 5
    block();
    ASSERT_EQ(effect.getCurrentStep(), 5);
    idle(2);  // the highlight is set after one idle's drawing and drawn in the next
    ASSERT_GT(parent.presents, 0);

    std::ifstream file(kReference, std::ios::binary);
    const std::vector<unsigned char> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CBitmap* reference = png.empty() ? nullptr : new CBitmap(png.data(), png.size());
    int differing = -1;
    if (reference && reference->getWidth() == kWidth && reference->getHeight() == kHeight) {
        differing = 0;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const CColor want = CColor::fromPacked(reference->pixels()[i]);
            differing += want.red != rgba[i * 4] || want.green != rgba[i * 4 + 1] || want.blue != rgba[i * 4 + 2];
        }
    }
    if (reference) reference->forget();
    if (differing != 0) stbi_write_png("prickel-editor-actual.png", kWidth, kHeight, 4, rgba.data(), kWidth * 4);
    EXPECT_EQ(differing, 0) << "pixels differing from " << kReference << " (-1: no reference of 490 x 150)";
}

}  // namespace
