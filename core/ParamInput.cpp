/*
 * Tries the readings of a text in a fixed order: the parameter's named values, then a note name if
 * its unit is a note number, then a number with a unit word. Notes and numbers with a unit go
 * through inRange, which checks the bounds and converts; a named value is taken from the table as
 * it stands, and a bare number is returned unconverted.
 */
#include "core/ParamInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace core {

namespace {

// The words a number may be followed by, and what they are in the table's unit.
struct UnitWord {
    Unit unit;
    const char* word;
    double scale;
};
// The typed number times scale is in the table's unit: "1.5 kHz" becomes 1500 and "-3 st" becomes
// -0.25 octaves. A word added here belongs in unitWords too.
const UnitWord kUnitWords[] = {
    {Unit::hertz, "Hz", 1.0},          {Unit::hertz, "kHz", 1000.0}, {Unit::decibels, "dB", 1.0},
    {Unit::milliseconds, "ms", 1.0},   {Unit::milliseconds, "s", 1000.0},
    {Unit::octaves, "oct", 1.0},       {Unit::octaves, "st", 1.0 / 12.0},
    {Unit::percent, "%", 1.0},
};

bool isSpace(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text [begin, end) is the word, in any case.
bool sameWord(const char* begin, const char* end, const char* word) {
    const std::size_t length = std::strlen(word);
    // Equal lengths keep the loop inside both texts and stop "k" from matching "kHz".
    if (static_cast<std::size_t>(end - begin) != length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (lower(begin[i]) != lower(word[i])) return false;
    return true;
}

// A number in the C locale's form whatever the process's locale, a leading "+" allowed; at moves past it.
bool readNumber(const char*& at, const char* end, double& number) {
    // from_chars does not accept a leading plus, so it is stepped over here.
    const char* from = at < end && *at == '+' ? at + 1 : at;
    const auto [past, error] = std::from_chars(from, end, number);
    if (error != std::errc() || past == from) return false;
    at = past;
    return true;
}

// A note name: a letter C to B, "#" or "b", and an octave from -2 to 8 (middle C, 60, is C3).
bool readNote(const char* begin, const char* end, int& note) {
    // Indexed from A, while octaves start at C, hence 9 and 11 come first.
    static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    if (begin == end) return false;
    const char letter = lower(*begin);
    if (letter < 'a' || letter > 'g') return false;
    int semitone = kSemitones[letter - 'a'];
    const char* at = begin + 1;
    // The first letter is already consumed, so "bb1" reads as B flat.
    if (at < end && (*at == '#' || *at == 'b')) semitone += *at++ == '#' ? 1 : -1;
    int octave = 0;
    const auto [past, error] = std::from_chars(at, end, octave);
    if (error != std::errc() || past != end || octave < -2 || octave > 8) return false;
    // "C1" gives 12 * 3 + 0 = 36. The ends need the check below: "G#8" gives 128 and "Cb-2" gives
    // -1.
    note = 12 * (octave + 2) + semitone;
    return note >= 0 && note <= 127;
}

ParamInput inRange(const ParamTable& table, int32 index, double real, const ParamContext& context) {
    ParamInput input;
    // Set before the checks, so a refused value can still be reported, already in the table's
    // unit.
    input.real = real;
    // from_chars also reads "nan", which would pass both range comparisons below.
    if (std::isnan(real)) return input;
    const double lowest = table.realMinimum(index, context), highest = table.realMaximum(index, context);
    // The bounds are worked out in float: a value written as the bound itself may lie a rounding off.
    double scale = 1.0;
    // Infinite bounds are left out, as they would make the tolerance infinite; with bounds 20 and
    // 20000 it is 0.2.
    for (double bound : {lowest, highest})
        if (std::isfinite(bound)) scale = std::max(scale, std::fabs(bound));
    const double tolerance = 1e-5 * scale;
    if (real < lowest - tolerance || real > highest + tolerance) {
        input.result = ParamInput::Result::outOfRange;
        return input;
    }
    input.result = ParamInput::Result::value;
    // A value within the tolerance but past a bound is clamped by fromReal.
    input.value = table[index].fromReal(static_cast<float>(real), context);
    return input;
}

}  // namespace

ParamInput readParamInput(const ParamTable& table, int32 index, const char* text, const ParamContext& context) {
    ParamInput input;
    if (!table.has(index) || !text) return input;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    while (begin < end && isSpace(*begin)) ++begin;
    while (end > begin && isSpace(end[-1])) --end;
    const ParamInfo& p = table[index];

    for (int32 i = 0; p.namedValues && i < p.namedCount; ++i)
        if (sameWord(begin, end, p.namedValues[i].name)) {
            input.result = ParamInput::Result::value;
            input.value = p.namedValues[i].value;
            return input;
        }
    // Text that is no note, such as "60", falls through and ends as a plain number.
    if (int note = 0; p.unit == Unit::noteNumber && readNote(begin, end, note)) return inRange(table, index, note, context);

    const char* at = begin;
    double number = 0.0;
    if (!readNumber(at, end, number)) return input;
    while (at < end && isSpace(*at)) ++at;
    input.real = number;
    if (at == end) {
        input.result = ParamInput::Result::plainNumber;
        return input;
    }
    for (const UnitWord& w : kUnitWords)
        if (w.unit == p.unit && sameWord(at, end, w.word)) return inRange(table, index, number * w.scale, context);
    // Any unmatched text after the number ends here, not just another parameter's unit; real keeps
    // the number as typed.
    input.result = ParamInput::Result::wrongUnit;
    return input;
}

const char* unitWords(Unit unit) {
    switch (unit) {
        case Unit::hertz: return "Hz or kHz";
        case Unit::decibels: return "dB";
        case Unit::milliseconds: return "ms or s";
        case Unit::octaves: return "oct or st";
        case Unit::percent: return "%";
        case Unit::none:
        case Unit::noteNumber:
        case Unit::index: return "";
    }
    return "";
}

const char* unitSymbol(Unit unit) {
    switch (unit) {
        case Unit::hertz: return "Hz";
        case Unit::decibels: return "dB";
        case Unit::milliseconds: return "ms";
        case Unit::octaves: return "oct";
        case Unit::percent: return "%";
        case Unit::none:
        case Unit::noteNumber:
        case Unit::index: return "";
    }
    return "";
}

}  // namespace core
