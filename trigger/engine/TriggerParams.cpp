/*
 * Defines how each 0..1 parameter value of the effect is turned into a real value, back again, and
 * into display text and label. A row of the table ties these together as function pointers. The
 * show functions mostly call the row's own mapping, so text and real value follow the same curve.
 * Frequencies also need the sample rate from the ParamContext, so the same stored value means
 * another frequency at another rate. The inverse mappings clamp, so real values out of range land
 * on the nearest end. The finished table is built on the first call of triggerParamTable and
 * shared from then on.
 */
#include "trigger/engine/TriggerParams.h"

#include <cstdio>

#include "core/Text.h"
#include "trigger/engine/KeyGateParam.h"
#include "trigger/engine/ValueIndex.h"
#include "trigger/samples/SampleSettings.h"

namespace {

using core::copyText;
using core::kDisplayRoom;
using core::NamedValue;
using core::ParamContext;
using core::ParamInfo;
using core::Unit;

// ---- Mappings: the real value of v, and back.

float clampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The comparison is false for negative input and for NaN, so both give 0 rather than a NaN from
// std::sqrt that would travel on through clampUnit.
float sqrtUnit(float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; }

// Frequencies are fractions of the rate: v² / 4 for the low cut, v² / 2 for the high cut, and
// (v + 0.05)² / 4 for the peak; in Hz at the rate of the context.
float lowCutReal(float v, const ParamContext&) { return v * v * 0.25f; }
// The top of the range is half the rate, 24000 Hz at 48 kHz, while the low cut ends at a quarter,
// 12000 Hz.
float highCutReal(float v, const ParamContext&) { return v * v * 0.5f; }
// The offset keeps the peak off 0 Hz: at 48 kHz, v = 0 gives 0.05² / 4 of the rate, which is 30
// Hz, and v = 1 gives 13230 Hz.
float peakFreqReal(float v, const ParamContext&) { return (v + 0.05f) * (v + 0.05f) * 0.25f; }
float lowCutHz(float v, const ParamContext& c) { return lowCutReal(v, c) * static_cast<float>(c.sampleRate); }
float highCutHz(float v, const ParamContext& c) { return highCutReal(v, c) * static_cast<float>(c.sampleRate); }
float peakFreqHz(float v, const ParamContext& c) { return peakFreqReal(v, c) * static_cast<float>(c.sampleRate); }
// Undoes v² / 4: 3000 Hz at 48 kHz is 12000 / 48000 = 0.25, whose root is v = 0.5. Anything above
// a quarter of the rate ends at 1.
float fromLowCutHz(float hz, const ParamContext& c) { return clampUnit(sqrtUnit(4.0f * hz / static_cast<float>(c.sampleRate))); }
float fromHighCutHz(float hz, const ParamContext& c) { return clampUnit(sqrtUnit(2.0f * hz / static_cast<float>(c.sampleRate))); }
// The offset comes off after the root, in the reverse order of peakFreqReal. Below 30 Hz at 48 kHz
// the difference is negative and the clamp makes it 0.
float fromPeakFreqHz(float hz, const ParamContext& c) {
    return clampUnit(sqrtUnit(4.0f * hz / static_cast<float>(c.sampleRate)) - 0.05f);
}
float gainReal(float v, const ParamContext&) { return 48.0f * v - 24.0f; }
float fromGain(float db, const ParamContext&) { return clampUnit((db + 24.0f) / 48.0f); }
// Runs from 0.01 to 2, so the result never reaches zero for v in 0..1; the default 0.25 gives
// 0.5075.
float qReal(float v, const ParamContext&) { return 1.99f * v + 0.01f; }
float fromQ(float q, const ParamContext&) { return clampUnit((q - 0.01f) / 1.99f); }
float plain(float v, const ParamContext&) { return v; }
float fromPlain(float real, const ParamContext&) { return clampUnit(real); }
// The square spends more of the range on short times: the default 0.2 is 39.96 ms, the middle
// about 250 ms and the top 999 ms.
float holdReal(float v, const ParamContext&) { return 999.0f * v * v; }
float fromHold(float ms, const ParamContext&) { return clampUnit(sqrtUnit(ms / 999.0f)); }
// From 0.1 to 50 ms; the default 0.1 gives 0.499 + 0.1 = 0.599 ms.
float smoothReal(float v, const ParamContext&) { return 49.9f * v * v + 0.1f; }
float fromSmooth(float ms, const ParamContext&) { return clampUnit(sqrtUnit((ms - 0.1f) / 49.9f)); }
// Here v is the linear amplitude itself, so 0.15 is about -16.5 dB and 0 is minus infinity, which
// showLevel catches before it formats.
float levelReal(float v, const ParamContext&) { return 20.0f * std::log10(v); }
// Minus infinity comes back as exactly 0, since the power vanishes; levels above 0 dB end at 1.
float fromLevel(float db, const ParamContext&) { return clampUnit(std::pow(10.0f, db / 20.0f)); }
float playModeReal(float v, const ParamContext&) { return 2.0f * v; }
float fromPlayMode(float mode, const ParamContext&) { return clampUnit(mode / 2.0f); }
// Left of the middle is negative, in percent of the way to the side.
float panoramaReal(float v, const ParamContext&) { return (v - 0.5f) * 200.0f; }
float fromPanorama(float percent, const ParamContext&) { return clampUnit(percent / 200.0f + 0.5f); }
// Adding a half before the floor picks the nearest eighth: v = 0.3 gives 2.9 and so slot 2. The
// item count comes from the context, so the result can differ between contexts for one v.
float sampleSelectReal(float v, const ParamContext& c) {
    const float slot = std::floor(8.0f * v + 0.5f);
    return static_cast<float>(truncToIndex(slot, 0, c.itemCount));
}
// Rounds to a whole slot first, so the value sits exactly on an eighth, where sampleSelectReal
// finds the same slot. The item count is not looked at here.
float fromSampleSelect(float slot, const ParamContext&) { return clampUnit(std::round(slot) / 8.0f); }
float octavesReal(float v, const ParamContext&) { return 2.0f * v - 1.0f; }
float fromOctaves(float octaves, const ParamContext&) { return clampUnit((octaves + 1.0f) / 2.0f); }
float sampleLevelReal(float v, const ParamContext&) { return 30.0f * v - 15.0f; }
float fromSampleLevel(float db, const ParamContext&) { return clampUnit((db + 15.0f) / 30.0f); }
float percentReal(float v, const ParamContext&) { return 100.0f * v; }
float fromPercent(float percent, const ParamContext&) { return clampUnit(percent / 100.0f); }
// The named positions are fifths, and each of them times 5 rounds in float to a whole mode number,
// so 0.6 is mode 3.
float multiModeReal(float v, const ParamContext&) { return 5.0f * v; }
float fromMultiMode(float mode, const ParamContext&) { return clampUnit(mode / 5.0f); }
float mixReal(float v, const ParamContext&) { return 200.0f * v; }
float fromMix(float percent, const ParamContext&) { return clampUnit(percent / 200.0f); }
// The 10 ms at the top must agree with kLongestLookaheadMs in TriggerPlacement.cpp and
// TriggerMatch.cpp, from which the delay lines and the fingerprint are sized.
float lookaheadReal(float v, const ParamContext&) { return 10.0f * v; }
float fromLookahead(float ms, const ParamContext&) { return clampUnit(ms / 10.0f); }
// The rise after a dip that starts a new hit within the hold: 24 dB just above off, 6.75 dB half
// way, 1 dB at the top, so that the upper half is where flams and double kicks need it.
float retriggerReal(float v, const ParamContext&) { return 1.0f + 23.0f * (1.0f - v) * (1.0f - v); }
// 6.75 dB gives 5.75 / 23 = 0.25, root 0.5, so v = 0.5. A rise of 24 dB or more comes out as 0,
// which is the off position, and 1 dB or less as 1.
float fromRetrigger(float db, const ParamContext&) { return clampUnit(1.0f - sqrtUnit((db - 1.0f) / 23.0f)); }
float hitNoteReal(float v, const ParamContext&) { return static_cast<float>(hitNoteOf(v)); }
// The inverse of hitNoteOf: note 36 is 37 / 128 = 0.2890625. Negative numbers mean off, and those
// above 127 are held at 127, which is v = 1.
float fromHitNote(float note, const ParamContext&) {
    return note < 0.0f ? 0.0f : clampUnit((std::round(std::min(note, 127.0f)) + 1.0f) / 128.0f);
}

// ---- Display texts.

// "%.3f", then cut to four characters, or three when the fourth is the decimal point.
void formatFourSignificant(float value, char* text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    // The text is cut, not rounded: 12.399 shows "12.3" and 440 shows "440". Three decimals make
    // at least five characters, so both positions exist.
    buffer[buffer[3] == '.' ? 3 : 4] = 0;
    copyText(text, buffer, kDisplayRoom);
}

// The format must take exactly one floating-point value; as it arrives at run time, the compiler
// may not check it here.
void formatValue(const char* format, float value, char* text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    copyText(text, buffer, kDisplayRoom);
}

// A frequency in Hz or kHz, "byp" where the filter is bypassed.
void showFrequency(float hz, char* text) {
    // The text does not tell the unit. hertzLabel switches to kHz at the same 1000, so the two
    // limits must change together: 3000 Hz is "3.00" here and "kHz" there.
    if (hz >= 1000.0f) hz /= 1000.0f;
    formatFourSignificant(hz, text);
}
// Only exactly 0 reads as bypassed; the smallest value above it already shows a frequency. The
// position must stay the one in kLowCutOff.
void showLowCut(float v, const ParamContext& c, char* text) {
    if (v == 0.0f)
        copyText(text, "byp", kDisplayRoom);
    else
        showFrequency(lowCutHz(v, c), text);
}
void showHighCut(float v, const ParamContext& c, char* text) {
    if (v == 1.0f)
        copyText(text, "byp", kDisplayRoom);
    else
        showFrequency(highCutHz(v, c), text);
}
void showPeakFreq(float v, const ParamContext& c, char* text) { showFrequency(peakFreqHz(v, c), text); }
// The middle is exactly 0 dB, as 48 * 0.5 - 24 = 0.
void showPeakGain(float v, const ParamContext& c, char* text) {
    if (v == 0.5f)
        copyText(text, "byp", kDisplayRoom);
    else
        formatValue("%.1f", gainReal(v, c), text);
}
void showListen(float v, const ParamContext&, char* text) { copyText(text, v < 0.5f ? "OFF" : "ON", kDisplayRoom); }
void showGain(float v, const ParamContext& c, char* text) { formatValue("%.1f", gainReal(v, c), text); }
void showHold(float v, const ParamContext& c, char* text) { formatValue("%.1f", holdReal(v, c), text); }
void showSmooth(float v, const ParamContext& c, char* text) { formatFourSignificant(smoothReal(v, c), text); }
// Written as a negated comparison so that NaN, too, shows "-inf" and never reaches the logarithm.
void showLevel(float v, const ParamContext& c, char* text) {
    if (!(v > 0.0f))
        copyText(text, "-inf", kDisplayRoom);
    else
        formatValue("%.1f", levelReal(v, c), text);
}
// The editor's menu names: 0 cuts the sample when the hit ends, 1 lets it play on.
const char* const kPlayModeNames[] = {"gate", "one shot", "loop"};
// The order is the mode number from multiModeReal, and must match the positions in kMultiModes.
const char* const kMultiModeNames[] = {"dynamic", "sequence", "random", "stack", "dynastack", "manual"};
void showPlayMode(float v, const ParamContext& c, char* text) {
    copyText(text, kPlayModeNames[truncToIndex(playModeReal(v, c), 0, 2)], kDisplayRoom);
}
// Slots count from 0 inside and from 1 on display, so v = 0.25, slot 2, shows "3".
void showSampleSelect(float v, const ParamContext& c, char* text) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", truncToIndex(sampleSelectReal(v, c), 0, kSlotCount - 1) + 1);
    copyText(text, buffer, kDisplayRoom);
}
void showOctaves(float v, const ParamContext& c, char* text) { formatValue("%.2f", octavesReal(v, c), text); }
void showQ(float v, const ParamContext& c, char* text) { formatValue("%.2f", qReal(v, c), text); }
void showSampleLevel(float v, const ParamContext& c, char* text) { formatValue("%.2f", sampleLevelReal(v, c), text); }
// The side is told by a letter instead of the sign of panoramaReal: 0.25 is "50L" and 0.75 is
// "50R".
void showPanorama(float v, const ParamContext&, char* text) {
    if (v == 0.5f)
        copyText(text, "0", kDisplayRoom);
    else if (v > 0.5f)
        formatValue("%.0fR", (v - 0.5f) * 200.0f, text);
    else
        formatValue("%.0fL", (0.5f - v) * 200.0f, text);
}
// The mapping is a template argument because a table row holds a plain function pointer. Exactly 0
// reads "off" whatever the mapping gives there: retriggerReal would give 24 dB.
template <float (*real)(float, const ParamContext&)>
void showOffOrTenth(float v, const ParamContext& c, char* text) {
    if (v == 0.0f)
        copyText(text, "off", kDisplayRoom);
    else
        formatValue("%.1f", real(v, c), text);
}
// Passes kLongDisplayRoom where the other texts pass kDisplayRoom, so a caller's buffer has to
// suit the longer one.
void showMultiMode(float v, const ParamContext& c, char* text) {
    copyText(text, kMultiModeNames[truncToIndex(multiModeReal(v, c), 0, 5)], core::kLongDisplayRoom);
}
// "off", or the note number and its name with middle C (60) as C3, so that 36 is "36 C1".
void showHitNote(float v, const ParamContext&, char* text) {
    const int32 note = hitNoteOf(v);
    // Off is -1 and must leave before the remainder below, which would be a negative index into
    // the names.
    if (note < 0) {
        copyText(text, "off", kDisplayRoom);
        return;
    }
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    char buffer[32];
    // Whole division by 12 gives the octave: 127 is remainder 7 and 10 - 2, so "127 G8", and note
    // 0 is "0 C-2".
    std::snprintf(buffer, sizeof buffer, "%d %s%d", note, kNames[note % 12], note / 12 - 2);
    copyText(text, buffer, kDisplayRoom);
}

// ---- Labels.

template <float (*hz)(float, const ParamContext&)>
void hertzLabel(float v, const ParamContext& c, char* text) {
    // The label depends on the value and the rate, so it has to be asked for again whenever either
    // changes.
    copyText(text, hz(v, c) >= 1000.0f ? "kHz" : "Hz", kDisplayRoom);
}
// Each use defines a function of the signature a row expects that ignores the value and the
// context.
#define DRUMLET_LABEL(function, textValue) \
    void function(float, const ParamContext&, char* text) { copyText(text, textValue, kDisplayRoom); }
DRUMLET_LABEL(noLabel, "")
DRUMLET_LABEL(dbLabel, "db")
DRUMLET_LABEL(octLabel, "Oct")
DRUMLET_LABEL(msLabel, "ms")
DRUMLET_LABEL(percentLabel, "%")
#undef DRUMLET_LABEL

// ---- Named positions.

const NamedValue kOff[] = {{0.0f, "off"}};
// The high cut is out of the way at the top of its range, so its bypass is at 1, not 0.
const NamedValue kHighCutOff[] = {{1.0f, "byp"}};
const NamedValue kLowCutOff[] = {{0.0f, "byp"}};
const NamedValue kPeakGainOff[] = {{0.5f, "byp"}};
const NamedValue kListen[] = {{0.0f, "OFF"}, {1.0f, "ON"}};
const NamedValue kPlayModes[] = {{0.0f, "gate"}, {0.5f, "one shot"}, {1.0f, "loop"}};
const NamedValue kMultiModes[] = {{0.0f, "dynamic"}, {0.2f, "sequence"}, {0.4f, "random"},
                                  {0.6f, "stack"},   {0.8f, "dynastack"}, {1.0f, "manual"}};
const NamedValue kRetriggerOff[] = {{0.0f, "off"}};
const NamedValue kLevelOff[] = {{0.0f, "-inf"}};

// Fills two fields of a row, the list and its length. The sizeof needs the array itself; a pointer
// would give a wrong count.
#define NAMED(list) list, static_cast<int32>(sizeof list / sizeof list[0])
#define UNNAMED nullptr, 0

// Indices, names, mappings and texts of the record's 22 stay as they always were; the ones after
// them are saved in the chunk's parameter part.
const ParamInfo kRows[kTriggerParamCount - 1] = {
    {"lowcut_freq", "LowCut Freq", Unit::hertz, 0.0f, 0, true, true, lowCutHz, fromLowCutHz, showLowCut,
     hertzLabel<lowCutHz>, NAMED(kLowCutOff)},
    {"highcut_freq", "HighCut Freq", Unit::hertz, 1.0f, 0, true, true, highCutHz, fromHighCutHz, showHighCut,
     hertzLabel<highCutHz>, NAMED(kHighCutOff)},
    {"peak_freq", "Peak Freq", Unit::hertz, 0.5f, 0, true, true, peakFreqHz, fromPeakFreqHz, showPeakFreq,
     hertzLabel<peakFreqHz>, UNNAMED},
    {"peak_gain", "Peak Gain", Unit::decibels, 0.5f, 0, true, true, gainReal, fromGain, showPeakGain, dbLabel,
     NAMED(kPeakGainOff)},
    {"peak_q", "Peak Q", Unit::octaves, 0.25f, 0, true, true, qReal, fromQ, showQ, octLabel, UNNAMED},
    {"filter_listen", "Filter Listen", Unit::none, 0.0f, 1, true, true, plain, fromPlain, showListen, noLabel,
     NAMED(kListen)},
    {"pretrigger_gain", "PreTrigger Gain", Unit::decibels, 0.5f, 0, true, true, gainReal, fromGain, showGain, dbLabel,
     UNNAMED},
    {"hold_time", "Hold time", Unit::milliseconds, 0.2f, 0, true, true, holdReal, fromHold, showHold, msLabel,
     UNNAMED},
    {"trigger_smooth", "Trigger Smooth", Unit::milliseconds, 0.1f, 0, true, true, smoothReal, fromSmooth, showSmooth,
     msLabel, UNNAMED},
    {"trigger_level", "Trigger Level", Unit::decibels, 0.15f, 0, true, true, levelReal, fromLevel, showLevel, dbLabel,
     NAMED(kLevelOff)},
    {"play_mode", "Play Mode", Unit::index, 0.5f, 2, true, true, playModeReal, fromPlayMode, showPlayMode, noLabel,
     NAMED(kPlayModes)},
    {"sample_select", "Sample Select", Unit::none, 0.0f, 8, true, true, sampleSelectReal, fromSampleSelect,
     showSampleSelect, noLabel, UNNAMED},
    {"sample_pitch", "Sample Pitch", Unit::octaves, 0.5f, 0, true, true, octavesReal, fromOctaves, showOctaves,
     octLabel, UNNAMED},
    {"sample_level", "Sample Level", Unit::decibels, 0.5f, 0, true, true, sampleLevelReal, fromSampleLevel,
     showSampleLevel, dbLabel, UNNAMED},
    {"sample_panorama", "Sample Panorama", Unit::percent, 0.5f, 0, true, true, panoramaReal, fromPanorama, showPanorama,
     noLabel, UNNAMED},
    {"level_mod", "Level Mod", Unit::percent, 0.5f, 0, true, true, percentReal, fromPercent,
     showOffOrTenth<percentReal>, percentLabel, NAMED(kOff)},
    {"filter_mod", "Filter Mod", Unit::percent, 0.2f, 0, true, true, percentReal, fromPercent,
     showOffOrTenth<percentReal>, percentLabel, NAMED(kOff)},
    {"pitch_mod", "Pitch Mod", Unit::octaves, 0.5f, 0, true, true, octavesReal, fromOctaves, showOctaves, octLabel,
     UNNAMED},
    {"multi_mode", "Multi Mode", Unit::index, 0.0f, 5, true, true, multiModeReal, fromMultiMode, showMultiMode,
     noLabel, NAMED(kMultiModes)},
    {"crossfade", "Crossfade", Unit::percent, 0.25f, 0, true, true, percentReal, fromPercent,
     showOffOrTenth<percentReal>, percentLabel, NAMED(kOff)},
    {"dry_level", "Dry Level", Unit::percent, 0.5f, 0, true, true, mixReal, fromMix, showOffOrTenth<mixReal>,
     percentLabel, NAMED(kOff)},
    {"wet_level", "Wet Level", Unit::percent, 0.5f, 0, true, true, mixReal, fromMix, showOffOrTenth<mixReal>,
     percentLabel, NAMED(kOff)},
    {"lookahead", "Lookahead", Unit::milliseconds, 0.0f, 0, true, true, lookaheadReal, fromLookahead,
     showOffOrTenth<lookaheadReal>, msLabel, NAMED(kOff)},
    {"retrigger", "Retrigger", Unit::decibels, 0.0f, 0, true, true, retriggerReal, fromRetrigger,
     showOffOrTenth<retriggerReal>, dbLabel, NAMED(kRetriggerOff)},
    {"hit_note", "Hit Note", Unit::noteNumber, 0.0f, 128, true, true, hitNoteReal, fromHitNote, showHitNote, noLabel,
     NAMED(kOff)},
    // How much of a stroke its learned fingerprint must explain as the drum's for a hit to count.
    {"match", "Match", Unit::percent, 0.0f, 0, true, true, percentReal, fromPercent, showOffOrTenth<percentReal>,
     percentLabel, NAMED(kOff)},
};

#undef NAMED
#undef UNNAMED

// The rows with the key gate's margin after them.
struct Rows {
    // Filled completely only while kKeyMargin is the last index: kRows has one entry fewer than
    // the table, and its order must be that of the parameter indices.
    ParamInfo rows[kTriggerParamCount];
    Rows() {
        for (int i = 0; i < kKeyMargin; ++i) rows[i] = kRows[i];
        rows[kKeyMargin] = keyMarginRow();
    }
};

}  // namespace

// The order of the two statics matters, as the table is made from the rows. Both are initialized
// once, even when threads call at the same time, and the reference stays valid until the program
// ends.
const core::ParamTable& triggerParamTable() {
    static const Rows rows;
    static const core::ParamTable table{rows.rows, kTriggerParamCount};
    return table;
}
