// Prickel's parameters as one table: 32 step levels, 32 flams, then the pattern's settings.
#include <cstdio>

#include "core/Text.h"
#include "spike/SpikeParamTable.h"
#include "spike/SpikeParams.h"

namespace {

using core::copyText;
using core::kDisplayRoom;
using core::ParamContext;
using core::ParamInfo;
using core::Unit;

// Used on the way back to a normalized value, so a real value beyond the range ends at 0 or 1.
float clampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// For a step's level or flam the real value is the normalized one. The unused context is there to
// match the signature shared by the conversions.
float plain(float v, const ParamContext&) { return v; }
float fromPlain(float real, const ParamContext&) { return clampUnit(real); }
// 32 lengths have 31 intervals between them: 15/31 gives 16 steps, and fromLoopLen(16) returns
// 15/31.
float loopLenReal(float v, const ParamContext&) { return static_cast<float>(1 + nearestWithin(v * 31.0f, 0, kStepCount - 1)); }
float fromLoopLen(float steps, const ParamContext&) { return clampUnit((steps - 1.0f) / 31.0f); }
// 0.2 gives pattern 3, and 3/15 leads back to 0.2. These mappings repeat those in
// SpikeEffect::getParameterReal, so the two must change together.
float patternReal(float v, const ParamContext&) { return static_cast<float>(nearestWithin(v * 15.0f, 0, kPatternCount - 1)); }
float fromPattern(float pattern, const ParamContext&) { return clampUnit(pattern / 15.0f); }
float unitReal(float v, const ParamContext&) { return static_cast<float>(nearestWithin(v * 8.0f, 0, kUnitCount - 1)); }
float fromUnit(float unit, const ParamContext&) { return clampUnit(unit / 8.0f); }
// Counts from zero, unlike the loop length, so there is no added one.
float offsetReal(float v, const ParamContext&) { return static_cast<float>(nearestWithin(v * 31.0f, 0, kStepCount - 1)); }
float fromOffset(float steps, const ParamContext&) { return clampUnit(steps / 31.0f); }
float percentReal(float v, const ParamContext&) { return 100.0f * v; }
// 150 percent becomes 1.0; percentReal in the other direction does not clamp.
float fromPercent(float percent, const ParamContext&) { return clampUnit(percent / 100.0f); }

void formatInt(int value, char* text) {
    // Room for the longest 32-bit int, which takes 11 characters and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    copyText(text, buffer, kDisplayRoom);
}
// A step's level and flam show no text of their own.
void showZero(float, const ParamContext&, char* text) { copyText(text, "0", kDisplayRoom); }
void showLoopLen(float v, const ParamContext& c, char* text) { formatInt(truncForDisplay(loopLenReal(v, c)), text); }
void showOffset(float v, const ParamContext& c, char* text) { formatInt(truncForDisplay(offsetReal(v, c)), text); }
void showPattern(float v, const ParamContext& c, char* text) {
    // The zero makes the single letter a string. 0.2 is pattern 3 and shows D.
    const char letter[2] = {static_cast<char>('A' + static_cast<int>(patternReal(v, c))), 0};
    copyText(text, letter, kDisplayRoom);
}
void showUnit(float v, const ParamContext& c, char* text) {
    // unitReal stops at kUnitCount - 1, which bounds the index into the names.
    copyText(text, kSpikeUnits[static_cast<int>(unitReal(v, c))].name, kDisplayRoom);
}
void showPercent(float v, const ParamContext&, char* text) { formatInt(truncForDisplay(v * 100.0f), text); }
void spaceLabel(float, const ParamContext&, char* text) { copyText(text, " ", kDisplayRoom); }
// The sign is kept apart from the number: 0.5 has the text 50 and this label.
void percentLabel(float, const ParamContext&, char* text) { copyText(text, "%", kDisplayRoom); }

// The step parameters' names and symbols, written once.
struct StepTexts {
    // Levels fill the first half and flams the second, in the order of the parameter rows, so row
    // i takes entry i of both arrays. The numbers shown count from 0.
    char names[2 * kStepCount][16];
    char symbols[2 * kStepCount][16];
    StepTexts() {
        for (int s = 0; s < kStepCount; ++s) {
            std::snprintf(names[s], sizeof names[s], "Level %d", s);
            std::snprintf(symbols[s], sizeof symbols[s], "level_%d", s);
            std::snprintf(names[kStepCount + s], sizeof names[0], "Flam %d", s);
            std::snprintf(symbols[kStepCount + s], sizeof symbols[0], "flam_%d", s);
        }
    }
};

// The step rows are given addresses of text held in this same object, so the two share one
// lifetime. A copy's rows could still refer to the texts of the original.
struct Rows {
    StepTexts texts;
    ParamInfo rows[kSpikeParamCount];
    Rows() {
        // Relies on the step parameters having the first 2 * kStepCount indices. The settings
        // below are placed by their own index, so the order of those assignments is free.
        for (int i = 0; i < 2 * kStepCount; ++i)
            rows[i] = {texts.symbols[i], texts.names[i], Unit::none, 0.0f, 0, true, true, plain, fromPlain, showZero,
                       spaceLabel, nullptr, 0};
        // The fifth entry is the number of choices less one, here 31, where getParameterSteps
        // returns 32. It is 0 for parameters without steps.
        rows[kLoopLen] = {"loop_len", "Loop Len", Unit::index, 15.0f / 31.0f, kStepCount - 1, true, true, loopLenReal,
                          fromLoopLen, showLoopLen, spaceLabel, nullptr, 0};
        rows[kPattern] = {"pattern", "Pattern", Unit::index, 0.0f, kPatternCount - 1, true, true, patternReal,
                          fromPattern, showPattern, spaceLabel, nullptr, 0};
        rows[kUnit] = {"unit", "Unit", Unit::index, 0.5f, kUnitCount - 1, true, true, unitReal, fromUnit, showUnit,
                       spaceLabel, nullptr, 0};
        rows[kSwingAmount] = {"swing_amount", "Swing Amount", Unit::percent, 0.0f, 0, true, true, percentReal,
                              fromPercent, showPercent, percentLabel, nullptr, 0};
        // The default is normalized like the others: 0.5 shows as 50 percent.
        rows[kFlamAmount] = {"flam_amount", "Flam Amount", Unit::percent, 0.5f, 0, true, true, percentReal, fromPercent,
                             showPercent, percentLabel, nullptr, 0};
        rows[kHumanize] = {"humanize", "Humanize", Unit::percent, 0.0f, 0, true, true, percentReal, fromPercent,
                           showPercent, percentLabel, nullptr, 0};
        rows[kStepOffset] = {"step_offset", "Step Offset", Unit::index, 0.0f, kStepCount - 1, true, true, offsetReal,
                             fromOffset, showOffset, spaceLabel, nullptr, 0};
    }
};

}  // namespace

const core::ParamTable& spikeParamTable() {
    // Built on the first call, which the language makes safe from several threads at once. The
    // rows come first because the table is made from them, and both last until the program ends,
    // so callers may keep the reference.
    static const Rows rows;
    static const core::ParamTable table{rows.rows, kSpikeParamCount};
    return table;
}
