// The controller's parameters: the core's table as hosts list it (the ID is the table's index, as
// VST 2.x numbers them), and after it, hidden, one parameter for each MIDI controller, aftertouch and
// bend on each channel, which IMidiMapping points the host's MIDI at.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Text.h"
#include "vst3/Text.h"
#include "vst3/adapter/CoreComponent.h"
#include "vst3/adapter/MidiParameters.h"

namespace vst3 {

namespace {

// Past this many steps the named positions are looked up by their text rather than every step.
constexpr int32 kMostStepsSearched = 4096;

const char* unitText(core::Unit unit) {
    switch (unit) {
        case core::Unit::hertz: return "Hz";
        case core::Unit::decibels: return "dB";
        case core::Unit::milliseconds: return "ms";
        case core::Unit::octaves: return "oct";
        case core::Unit::percent: return "%";
        default: return "";
    }
}

double clampUnit(double value) { return value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0; }

// The display and, after a number, the label of a value, as one text ("2.40 kHz", "-6.0 db"); a
// named position shows its name alone ("byp", "off").
std::string textOf(const core::ParamInfo& row, float value, const core::ParamContext& context) {
    char display[64] = {};
    char label[64] = {};
    row.display(value, context, display);
    row.label(value, context, label);
    std::string text = display;
    const bool number = std::strchr("0123456789+-.", display[0]) != nullptr && display[0] != 0;
    if (label[0] && number) text += std::string(" ") + label;
    return text;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int32 CoreComponent::midiParameterCount() const { return midiValues ? kMidiChannels * kMidiControls : 0; }

bool CoreComponent::isMidiParameter(ParamID id) const {
    return id >= kMidiParamBase && id < kMidiParamBase + static_cast<ParamID>(midiParameterCount());
}

int32 CoreComponent::getParameterCount() { return table.count + midiParameterCount(); }

tresult CoreComponent::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    if (paramIndex < 0 || paramIndex >= getParameterCount()) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    if (paramIndex < table.count) {
        const core::ParamInfo& row = table[paramIndex];
        info.id = static_cast<ParamID>(paramIndex);
        copyUtf16(info.title, kString128Units, row.name);
        copyUtf16(info.shortTitle, kString128Units, row.name);
        copyUtf16(info.units, kString128Units, unitText(row.unit));
        info.stepCount = std::max<int32>(0, row.steps);
        info.defaultNormalizedValue = clampUnit(row.defaultValue);
        info.unitId = 0;
        if (row.automatable) info.flags |= ParameterInfo::kCanAutomate;
        if (row.steps > 0 && row.namedCount == row.steps + 1) info.flags |= ParameterInfo::kIsList;
        return kResultOk;
    }
    const int32 midi = paramIndex - table.count;
    const int32 channel = midi / kMidiControls;
    const int32 control = midi % kMidiControls;
    char title[48];
    if (control == kAfterTouch)
        std::snprintf(title, sizeof title, "Aftertouch ch %d", static_cast<int>(channel + 1));
    else if (control == kPitchBend)
        std::snprintf(title, sizeof title, "Pitch Bend ch %d", static_cast<int>(channel + 1));
    else
        std::snprintf(title, sizeof title, "MIDI CC %d ch %d", static_cast<int>(control), static_cast<int>(channel + 1));
    info.id = kMidiParamBase + static_cast<ParamID>(midi);
    copyUtf16(info.title, kString128Units, title);
    copyUtf16(info.shortTitle, kString128Units, title);
    info.stepCount = midiSteps(control);
    info.defaultNormalizedValue = control == kPitchBend ? 0.5 : 0.0;
    info.flags = ParameterInfo::kIsHidden;
    return kResultOk;
}

tresult CoreComponent::getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) {
    if (!string) return kInvalidArgument;
    const double value = clampUnit(valueNormalized);
    if (isMidiParameter(id)) {
        const int32 control = midiControlOf(id);
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(value * midiSteps(control))));
        copyUtf16(string, kString128Units, text);
        return kResultOk;
    }
    if (!table.has(static_cast<int32>(id))) return kInvalidArgument;
    const std::string text = textOf(table[static_cast<int32>(id)], static_cast<float>(value), core->parameterContext());
    copyUtf16(string, kString128Units, text.c_str());
    return kResultOk;
}

// The value whose text a host typed or stored: a step or named position shown so, a display at
// either end ("byp", "off"), else a number in the parameter's unit (a "k" after a frequency for kHz).
tresult CoreComponent::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (!string) return kInvalidArgument;
    const std::string text = lowered(trimmed(toUtf8(string, kString128Units)));
    if (text.empty()) return kResultFalse;
    if (isMidiParameter(id)) {
        const int32 control = midiControlOf(id);
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || !std::isfinite(number)) return kResultFalse;
        valueNormalized = clampUnit(number / midiSteps(control));
        return kResultOk;
    }
    if (!table.has(static_cast<int32>(id))) return kInvalidArgument;
    const core::ParamInfo& row = table[static_cast<int32>(id)];
    const core::ParamContext context = core->parameterContext();
    auto shows = [&](float value) {
        char display[64] = {};
        row.display(value, context, display);
        return lowered(trimmed(display)) == text || lowered(textOf(row, value, context)) == text;
    };
    if (row.steps > 0 && row.steps <= kMostStepsSearched) {
        for (int32 k = 0; k <= row.steps; ++k) {
            const float value = static_cast<float>(k) / static_cast<float>(row.steps);
            if (shows(value)) {
                valueNormalized = value;
                return kResultOk;
            }
        }
    }
    for (int32 n = 0; n < row.namedCount && row.namedValues; ++n) {
        if (row.namedValues[n].name && lowered(row.namedValues[n].name) == text) {
            valueNormalized = clampUnit(row.namedValues[n].value);
            return kResultOk;
        }
    }
    for (const float end : {0.0f, 1.0f}) {
        if (shows(end)) {
            valueNormalized = end;
            return kResultOk;
        }
    }
    char* end = nullptr;
    double real = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(real)) return kResultFalse;
    const std::string rest = trimmed(end);
    if (row.unit == core::Unit::hertz && !rest.empty() && rest[0] == 'k') real *= 1000.0;
    const float value = row.fromReal(static_cast<float>(real), context);
    if (!std::isfinite(value)) return kResultFalse;
    valueNormalized = clampUnit(value);
    return kResultOk;
}

// Plain values: a stepped parameter's step number, else the normalized value itself. Both ways are
// pure functions of their arguments (hosts call them from any thread) and exact inverses, so that
// automation a host keeps in plain values lands where it was written; the real value in Hz would
// move with the sample rate.
ParamValue CoreComponent::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    const double value = clampUnit(valueNormalized);
    int32 steps = 0;
    if (isMidiParameter(id))
        steps = midiSteps(midiControlOf(id));
    else if (table.has(static_cast<int32>(id)))
        steps = std::max<int32>(0, table[static_cast<int32>(id)].steps);
    return steps > 0 ? std::round(value * steps) : value;
}

ParamValue CoreComponent::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    int32 steps = 0;
    if (isMidiParameter(id))
        steps = midiSteps(midiControlOf(id));
    else if (table.has(static_cast<int32>(id)))
        steps = std::max<int32>(0, table[static_cast<int32>(id)].steps);
    if (!std::isfinite(plainValue)) return 0.0;
    return steps > 0 ? clampUnit(plainValue / steps) : clampUnit(plainValue);
}

ParamValue CoreComponent::getParamNormalized(ParamID id) {
    if (isMidiParameter(id)) return midiValues[id - kMidiParamBase].load(std::memory_order_relaxed);
    if (!table.has(static_cast<int32>(id))) return 0.0;
    return core->getParameter(static_cast<int32>(id));
}

// The core takes the value at once, as from a VST 2.x host's setParameter, so that a state saved
// right after holds it (hosts save the state they set before a process call has passed the value
// on); the host's queue that echoes it in the next process call is then passed over.
tresult CoreComponent::setParamNormalized(ParamID id, ParamValue value) {
    deliverDeferred();
    if (!std::isfinite(value)) return kInvalidArgument;
    if (isMidiParameter(id)) {
        midiValues[id - kMidiParamBase].store(static_cast<float>(clampUnit(value)), std::memory_order_relaxed);
        return kResultOk;
    }
    const auto index = static_cast<int32>(id);
    if (!table.has(index)) return kInvalidArgument;
    const auto wanted = static_cast<float>(clampUnit(value));
    if (core->getParameter(index) != wanted) {
        core->setParameter(index, wanted);
        controllerValues[index].store(wanted, std::memory_order_relaxed);
    }
    hostValues[index].store(wanted, std::memory_order_relaxed);
    return kResultOk;
}

tresult CoreComponent::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber number, ParamID& id) {
    if (!midiValues || busIndex != 0 || channel < 0 || channel >= kMidiChannels || number < 0 || number >= kMidiControls)
        return kResultFalse;
    id = kMidiParamBase + static_cast<ParamID>(channel * kMidiControls + number);
    return kResultTrue;
}

}  // namespace vst3
