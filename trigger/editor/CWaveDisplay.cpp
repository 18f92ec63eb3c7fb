#include "trigger/editor/CWaveDisplay.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls/ControlColors.h"
#include "trigger/samples/SampleSlot.h"

namespace {

constexpr CColor kOuterBand = controls::kFrameGrey;
constexpr CColor kInnerBand = controls::kDimText;

// Pixels a magnitude covers from the centre line, clipped at the channel's half height.
int bandPixels(float magnitude, float gain, float halfHeight) {
    // The sign is dropped, so troughs and peaks both give a length. Magnitude -0.4 with gain 1.5
    // and a half height of 50 gives 30 pixels.
    float scaled = std::fabs(magnitude) * gain;
    if (!(scaled < 1.0f)) scaled = 1.0f;  // also a NaN
    return static_cast<int>(halfHeight * scaled + 0.5f);
}

// One column of rows [top, bottom); nothing when bottom lies above top.
void fillBand(CDrawContext* context, int column, int top, int bottom, const CColor& color) {
    if (bottom <= top) return;
    context->setFillColor(color);
    // Starts one column left and one row up to make up for the edge that fillRect leaves out:
    // column 5, rows 10 to 19, needs the rectangle 4, 9, 6, 20.
    context->fillRect(CRect(column - 1, top - 1, column + 1, bottom));
}

void drawChannel(CDrawContext* context, const float* overview, int columns, int centre, float halfHeight, float gain) {
    for (int c = 0; c < columns; ++c) {
        // Four values per column: outer up, outer down, inner up, inner down. Column 3 starts at
        // index 12.
        const float* group = overview + 4 * c;
        const int upperOuter = bandPixels(group[0], gain, halfHeight);
        const int lowerOuter = bandPixels(group[1], gain, halfHeight);
        const int upperInner = bandPixels(group[2], gain, halfHeight);
        const int lowerInner = bandPixels(group[3], gain, halfHeight);
        // The upper band keeps at least one pixel, so silence still shows as a line.
        fillBand(context, c, centre - (upperOuter > 1 ? upperOuter : 1), centre - upperInner, kOuterBand);
        // The bands meet without overlap. With centre 50, outer lengths 30 and 25 and inner
        // lengths 12 and 10, they fill rows 20 to 37, 38 to 59 and 60 to 74.
        fillBand(context, c, centre - upperInner, centre + lowerInner, kInnerBand);
        fillBand(context, c, centre + lowerInner, centre + lowerOuter, kOuterBand);
    }
}

constexpr CColor kDetectorPeak = controls::kFrameGrey;
constexpr CColor kLevelLine = controls::kDarkText;
constexpr CColor kHitMark = controls::kHighlight;
// Darker than the trace it stands in, lighter than the level line.
constexpr CColor kRefusedMark = controls::kDimText;
constexpr CColor kHeldBand = controls::kMeterBar;
// The scale's names in the grey of the captions around the view.
constexpr CColor kScaleText = controls::kDimText;

// A dB line every kScaleStepDb under 0 dB; a time tick every kTickSeconds back from the newest
// column, the ticks of whole seconds longer and named.
constexpr int kScaleStepDb = 12;
constexpr float kTickSeconds = 0.5f;
constexpr int kTickRows = 3, kSecondTickRows = 6;

// Pixels x0 .. x1 - 1 of rows y0 .. y1 - 1 (fillRect leaves out its left column and top row).
void fillCells(CDrawContext* context, int x0, int y0, int x1, int y1) { context->fillRect(CRect(x0 - 1, y0 - 1, x1, y1)); }

int columnsPerTick() { return static_cast<int>(kTickSeconds / DetectorHistory::kColumnSeconds + 0.5f); }

}  // namespace

int CWaveDisplay::rowOf(float amplitude, int height) {
    const int bottom = height - 1;
    if (!(amplitude > 0.0f)) return bottom;  // also a NaN
    return rowOfDb(20.0f * std::log10(amplitude), height);
}

int CWaveDisplay::rowOfDb(float db, int height) {
    const int bottom = height - 1;
    if (!(db > kFloorDb)) return bottom;  // also a NaN
    if (db >= 0.0f) return 0;
    return static_cast<int>(db / kFloorDb * static_cast<float>(bottom) + 0.5f);
}

void CWaveDisplay::drawScaleLines(CDrawContext* context, int width, int height) {
    context->setFillColor(kScaleLine);
    for (int db = -kScaleStepDb; db > kFloorDb; db -= kScaleStepDb) {
        const int row = rowOfDb(static_cast<float>(db), height);
        fillCells(context, 0, row, width, row + 1);
    }
    const int step = columnsPerTick();
    for (int k = 1; width - 1 - k * step >= 0; ++k) {
        const int x = width - 1 - k * step;
        fillCells(context, x, 0, x + 1, k % 2 == 0 ? kSecondTickRows : kTickRows);
    }
}

void CWaveDisplay::drawScaleTexts(CDrawContext* context, int width, int height) {
    controls::setSmallFont(context);
    context->setFontColor(kScaleText);
    char text[16];
    // Each level's name at the left, just above its line.
    for (int db = -kScaleStepDb; db > kFloorDb; db -= kScaleStepDb) {
        const int row = rowOfDb(static_cast<float>(db), height);
        std::snprintf(text, sizeof text, "%d dB", db);
        context->drawString(text, CRect(1, row - kScaleTextRows, width, row), false, kLeftText);
    }
    // Each whole second's name just left of its tick, over what came before it rather than over the
    // hit that may begin there.
    const int step = columnsPerTick();
    for (int k = 2; width - 1 - k * step >= 0; k += 2) {
        const int x = width - 1 - k * step;
        std::snprintf(text, sizeof text, "-%d s", k / 2);
        context->drawString(text, CRect(0, 0, x - 1, kScaleTextRows), false, kRightText);
    }
}

void CWaveDisplay::showDetector(bool on) {
    if (on == detector) return;
    detector = on;
    setDirty(true);
}

void CWaveDisplay::addDetectorColumns(const std::uint32_t* words, int count) {
    if (!words || count <= 0) return;
    // With this many words nothing old survives, so only the newest kTraceColumns are copied.
    if (count >= kTraceColumns) {
        std::memcpy(trace, words + (count - kTraceColumns), sizeof trace);
    } else {
        // Five new words move the entry at index 5 to index 0 and free the last five places. The
        // two ranges can overlap, which memmove allows and memcpy does not.
        std::memmove(trace, trace + count, sizeof(std::uint32_t) * static_cast<std::size_t>(kTraceColumns - count));
        std::memcpy(trace + (kTraceColumns - count), words, sizeof(std::uint32_t) * static_cast<std::size_t>(count));
    }
    // The trace is updated while the waveform shows too, so switching over has its history ready;
    // only a visible trace needs a redraw.
    if (detector) setDirty(true);
}

void CWaveDisplay::clearDetector() {
    std::memset(trace, 0, sizeof trace);
    if (detector) setDirty(true);
}

void CWaveDisplay::drawDetector(CDrawContext* context, int width, int height) {
    const int columns = width < kTraceColumns ? width : kTraceColumns;
    const std::uint32_t* words = trace + (kTraceColumns - columns);
    const int x0 = width - columns;
    const int levelRow = rowOf(triggerLevel, height);
    drawScaleLines(context, width, height);
    for (int c = 0; c < columns; ++c) {
        const std::uint32_t word = words[c];
        const int x = x0 + c;
        const float peak = DetectorHistory::peakOf(word);
        if (peak > 0.0f) {
            const int top = rowOf(peak, height);
            context->setFillColor(kDetectorPeak);
            fillCells(context, x, top, x + 1, height);
        }
        if (word & DetectorHistory::kHeld) {
            context->setFillColor(kHeldBand);
            fillCells(context, x, height - kHeldRows, x + 1, height);
        }
    }
    // Over the trace, so that they stay readable under loud columns; under the level line.
    drawScaleTexts(context, width, height);
    context->setFillColor(kLevelLine);
    fillCells(context, 0, levelRow, width, levelRow + 1);
    // The marks last, so that the line never hides where a hit began or a stroke was refused.
    for (int c = 0; c < columns; ++c) {
        const bool hit = (words[c] & DetectorHistory::kHitStart) != 0;
        const float top = hit ? DetectorHistory::hitPeakOf(words[c]) : DetectorHistory::refusedPeakOf(words[c]);
        if (!hit && !(top > 0.0f)) continue;
        context->setFillColor(hit ? kHitMark : kRefusedMark);
        fillCells(context, x0 + c, rowOf(top, height), x0 + c + 1, height);
    }
}

// source may be null; draw then shows the hint for an empty slot.
CWaveDisplay::CWaveDisplay(const CRect& rect, const WaveSource* source) : WithOffscreen(rect), source(source) {}

void CWaveDisplay::draw(CDrawContext* context) {
    if (!offscreen || !offscreen->isValid() || !context) return;
    const int W = size.width(), H = size.height();
    offscreen->setFillColor(controls::kBackground);
    offscreen->setFrameColor(controls::kBackground);
    offscreen->fillRect(CRect(0, 0, W, H));
    offscreen->drawRect(CRect(0, 0, W, H));

    // Null both without a source and without a sample. The last branch may use source unchecked,
    // because a non-null left proves there is one.
    const float* left = source && !detector ? source->getDisplayedOverview(0) : nullptr;
    if (detector) {
        drawDetector(offscreen.get(), W, H);
    } else if (!left) {
        controls::setSmallFont(offscreen.get());
        offscreen->setFontColor(controls::kDarkText);
        offscreen->setFillColor(controls::kBackground);
        const CRect hint(5, H / 2 - 6, W, H / 2 + 6);
        offscreen->fillRect(hint);
        offscreen->drawString("Sample not loaded. Drag'n drop AiFF/WAV file here", hint, true, kLeftText);
    } else {
        const float* right = source->getDisplayedOverview(1);
        // One gain for both channels, so their loudness relative to each other stays visible.
        const float gain = source->getDisplayedGain();
        // The overviews hold one group per column of a view this wide, and no more.
        const int columns = W < kOverviewWidth ? W : kOverviewWidth;
        // One channel takes the full height. Two share it: with H at 100 their centres are rows 25
        // and 75, each reaching 25 pixels either way.
        if (!right) {
            drawChannel(offscreen.get(), left, columns, H / 2, H * 0.5f, gain);
        } else {
            drawChannel(offscreen.get(), left, columns, H / 4, H * 0.25f, gain);
            drawChannel(offscreen.get(), right, columns, 3 * H / 4, H * 0.25f, gain);
        }
    }
    offscreen->copyFrom(context, size);
    setDirty(false);
}

// Takes the first file only and loads nothing; true means the path was stored. A later drop
// overwrites it.
bool CWaveDisplay::onDrop(void** items, int count, int type, CPoint&) {
    if (count < 1 || type != kDropFiles || !items || !items[0]) return false;
    const char* path = static_cast<const char*>(items[0]);
    const std::size_t length = std::strlen(path);
    // The terminator needs a byte as well, so a path as long as the buffer is refused rather than
    // cut to a different name.
    if (length == 0 || length >= sizeof pendingPath) return false;
    std::memcpy(pendingPath, path, length + 1);
    return true;
}

void CWaveDisplay::mouse(CDrawContext* context, CPoint& where) {
    if (!mouseEnabled || !context) return;
    const int buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) return;
    float level = 1.0f;
    if (buttons & kShift) {
        // In a view 100 rows high, a press 25 rows down gives 0.75.
        level = 1.0f - static_cast<float>(where.y - size.top) / static_cast<float>(size.bottom - size.top);
        if (level < 0.0f) level = 0.0f;
        // Kept below 1, so a level of exactly 1 comes only from a press without Shift.
        if (level >= 1.0f) level = 0.9999f;
    }
    // Set once from where the press began; moving the pointer while holding does not change it.
    auditionLevel = level;
    while (context->getMouseButtons() & kLButton) doIdleStuff();
    // Back to 0 on release, which ends the level that the loop above was holding.
    auditionLevel = 0.0f;
}
