/*
 * Turns a 0..1 value into a margin in dB by a square law and back by a square root. The row hands
 * these conversions and the text functions to the parameter table, and display uses the same
 * formula, so the text agrees with the converted margin.
 */
#include "trigger/engine/KeyGateParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Text.h"

namespace {

using core::ParamContext;

float toReal(float v, const ParamContext&) { return keyMarginDb(v); }
float fromReal(float db, const ParamContext&) { return keyMarginValue(db); }

void display(float v, const ParamContext&, char* text) {
    // Negated so that a NaN also reads as off, as keyMarginDb takes it.
    if (!(v > 0.0f)) {
        core::copyText(text, "off", core::kDisplayRoom);
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", keyMarginDb(v));
    core::copyText(text, buffer, core::kDisplayRoom);
}

void label(float, const ParamContext&, char* text) { core::copyText(text, "db", core::kDisplayRoom); }

const core::NamedValue kOff[] = {{0.0f, "off"}};

}  // namespace

float keyMarginDb(float value) {
    const float v = value > 0.0f ? std::min(value, 1.0f) : 0.0f;  // not a number: off
    // Half the travel gives 18 * 0.25 = 4.5 dB.
    return kKeyMarginTopDb * v * v;
}

float keyMarginValue(float db) {
    // Stops negative margins and NaN before the square root, which would return NaN for them.
    if (!(db > 0.0f)) return 0.0f;
    return std::min(std::sqrt(db / kKeyMarginTopDb), 1.0f);
}

const core::ParamInfo& keyMarginRow() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const core::ParamInfo row = {"key_margin", "Key Margin", core::Unit::decibels, 0.0f, 0, true, true, toReal,
                                        fromReal, display, label, kOff, 1};
    return row;
}
