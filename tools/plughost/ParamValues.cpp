#include "tools/plughost/ParamValues.h"

#include <cstdio>

#include "core/ParamInput.h"
#include "spike/SpikeParamTable.h"
#include "tools/plughost/Options.h"
#include "tools/plughost/PluginInstance.h"
#include "tools/plughost/Vst3Instance.h"
#include "trigger/engine/TriggerParams.h"

namespace plughost {

namespace {

// Each of our plug-ins by the ids hosts know it by: its VST 2.x unique id, and its VST 3 class id as
// the class declares it (four words, stored in hosts' projects and never to change).
struct KnownTable {
    int32 uniqueId;
    vst3::uint32 classId[4];
    const core::ParamTable& (*table)();
};
const KnownTable kKnownTables[] = {
    {kTriggerUniqueId, {0x4D6F7276, 0x616E6520, 0x44724C74, 0x56535433}, triggerParamTable},
    {kSpikeUniqueId, {0x4D6F7276, 0x616E6520, 0x50724B6C, 0x56535433}, spikeParamTable},
};

bool isKnown(Plugin& plugin, const KnownTable& known) {
    if (auto* vst2 = dynamic_cast<PluginInstance*>(&plugin)) return vst2->effect()->uniqueID == known.uniqueId;
    if (auto* vst3 = dynamic_cast<Vst3Instance*>(&plugin)) {
        const vst3::Uid id = vst3::makeUid(known.classId[0], known.classId[1], known.classId[2], known.classId[3]);
        return id.is(vst3->classId());
    }
    return false;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The parameter's range in its unit, "-24 to 24 dB".
std::string range(const core::ParamTable& table, int index, const core::ParamContext& context) {
    const core::ParamInfo& p = table[index];
    return number(p.toReal(0.0f, context)) + " to " + number(p.toReal(1.0f, context)) + " " + core::unitSymbol(p.unit);
}

// Every form the parameter takes, for a message: "a number from 0 to 1, a value in dB (-24 to 24 dB) or
// one of: byp".
std::string forms(const core::ParamTable* table, int index, const core::ParamContext& context) {
    std::string text = "a number from 0 to 1";
    if (!table) return text;
    const core::ParamInfo& p = (*table)[index];
    std::string names;
    for (int i = 0; p.namedValues && i < p.namedCount; ++i) names += (names.empty() ? "" : ", ") + std::string(p.namedValues[i].name);
    std::vector<std::string> more;
    if (*core::unitWords(p.unit))
        more.push_back(std::string("a value in ") + core::unitWords(p.unit) + " (" + range(*table, index, context) + ")");
    if (p.unit == core::Unit::noteNumber) more.push_back("a note such as C1 (middle C is C3)");
    if (!names.empty()) more.push_back("one of: " + names);
    for (size_t i = 0; i < more.size(); ++i) text += (i + 1 == more.size() ? " or " : ", ") + more[i];
    return text;
}

}  // namespace

const core::ParamTable* knownParamTable(Plugin& plugin) {
    for (const KnownTable& known : kKnownTables)
        if (isKnown(plugin, known) && known.table().count == plugin.numParams()) return &known.table();
    return nullptr;
}

bool readParamValue(Plugin& plugin, int index, const std::string& text, float& value, std::string& error) {
    const core::ParamTable* table = knownParamTable(plugin);
    core::ParamContext context;
    context.sampleRate = plugin.sampleRate;
    const std::string name = plugin.paramName(index);
    // A plain number is the 0..1 value, as hosts hand it over, for every plug-in.
    double plain = 0.0;
    if (parseDouble(text, plain)) {
        if (plain >= 0.0 && plain <= 1.0) {
            value = static_cast<float>(plain);
            return true;
        }
        error = "the value of " + name + " must be " + forms(table, index, context);
        return false;
    }
    if (!table) {
        error = "the value of " + name + " must be a number from 0 to 1: plughost knows the units of its own "
                "plug-ins' parameters only";
        return false;
    }
    const core::ParamInput input = core::readParamInput(*table, index, text.c_str(), context);
    const core::ParamInfo& p = (*table)[index];
    switch (input.result) {
        case core::ParamInput::Result::value: value = input.value; return true;
        case core::ParamInput::Result::outOfRange:
            error = name + " goes from " + range(*table, index, context) +
                    (p.unit == core::Unit::hertz ? " at " + number(context.sampleRate) + " Hz" : "") + ": " + text +
                    " lies beyond";
            return false;
        case core::ParamInput::Result::plainNumber:
            // One the C library does not read whole, such as " 0.5 ".
            if (input.real >= 0.0 && input.real <= 1.0) {
                value = static_cast<float>(input.real);
                return true;
            }
            break;
        case core::ParamInput::Result::wrongUnit:
        case core::ParamInput::Result::unreadable: break;
    }
    error = "the value of " + name + " must be " + forms(table, index, context) + ", not " + text;
    return false;
}

}  // namespace plughost
