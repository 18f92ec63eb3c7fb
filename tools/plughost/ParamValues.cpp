#include "tools/plughost/ParamValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/ParamInput.h"
#include "spike/SpikeParamTable.h"
#include "tools/plughost/ClapEffect.h"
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
    const char* clapId;  // as the plug-ins' CLAP files declare it
    vst3::uint32 classId[4];  // as their VST 3 bundles declare it
    const core::ParamTable& (*table)();
};
const KnownTable kKnownTables[] = {
    {kTriggerUniqueId, "example.morvane.drumlet2", {0x4D6F7276, 0x616E6520, 0x44724C74, 0x56535433}, triggerParamTable},
    {kSpikeUniqueId, "example.morvane.prickel", {0x4D6F7276, 0x616E6520, 0x50724B6C, 0x56535433}, spikeParamTable},
};

// Whether a CLAP plug-in's parameters are the table's rows, in order, each over the range whose 0..1
// is the row's own value: 0 to 1, or 0 to its steps for a stepped one.
bool sameParameters(const ClapInstance& clap, const core::ParamTable& table) {
    const std::vector<clap_param_info>& parameters = clap.parameters();
    if (static_cast<int32>(parameters.size()) != table.count) return false;
    for (int32 i = 0; i < table.count; ++i) {
        const clap_param_info& p = parameters[static_cast<size_t>(i)];
        const double top = table[i].steps > 0 ? table[i].steps : 1;
        if (std::strcmp(p.name, table[i].name) != 0 || p.min_value != 0.0 || p.max_value != top) return false;
    }
    return true;
}

// A VST 2.x plug-in by its unique id, a CLAP one by its id and its parameters (its 0..1 values are
// those over each parameter's range), a VST 3 one by its class id.
bool isKnown(Plugin& plugin, const KnownTable& known) {
    if (auto* vst2 = dynamic_cast<PluginInstance*>(&plugin)) {
        if (const ClapEffect* clap = vst2->clap()) {
            const ClapInstance* instance = clap->instance();
            return instance && std::strcmp(instance->descriptor().id, known.clapId) == 0 &&
                   sameParameters(*instance, known.table());
        }
        return vst2->effect() && vst2->effect()->uniqueID == known.uniqueId;
    }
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

std::string plainValueText(float value) {
    // Nine significant digits tell every float apart; fewer do for most. An exponent only where
    // "%g" writes nothing else (below 0.0001), not for too few digits ("8e+01" for 80).
    char text[32] = "0";
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strchr(text, 'e') && std::fabs(value) >= 1e-4f && digits < 9) continue;
        double read = 0.0;
        if (parseDouble(text, read) && static_cast<float>(read) == value) break;
    }
    return text;
}

std::string realValueText(const core::ParamTable& table, int index, float real) {
    const char* symbol = core::unitSymbol(table[index].unit);
    return plainValueText(real) + (*symbol ? " " : "") + symbol;
}

}  // namespace plughost
