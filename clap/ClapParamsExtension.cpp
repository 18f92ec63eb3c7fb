// clap.params: the core's table as ClapParams describes it.
#include "clap/ClapPlugin.h"
#include "clap/Extensions.h"

namespace clapadapter {

namespace {

// Host calls arrive as plain functions in the clap.params table, and ClapPlugin::of turns the
// record back into the instance. Count and info are answered from ClapParams alone. Values and
// texts go through the ClapPlugin methods below, which look the id up first and then ask the core
// for its current value or context. Both directions use plain values, so the core's 0..1 scale
// stays hidden from the host.
std::uint32_t CLAP_CALL paramCount(const clap_plugin* p) { return ClapPlugin::of(p)->parameters().count(); }
bool CLAP_CALL paramInfo(const clap_plugin* p, std::uint32_t index, clap_param_info* info) {
    const ClapParams& params = ClapPlugin::of(p)->parameters();
    const ClapParam* param = params.atIndex(index);
    if (!param || !info) return false;
    params.fillInfo(*param, *info);
    return true;
}
bool CLAP_CALL paramValue(const clap_plugin* p, clap_id id, double* value) {
    return value && ClapPlugin::of(p)->parameterValue(id, *value);
}
bool CLAP_CALL paramValueToText(const clap_plugin* p, clap_id id, double value, char* out, std::uint32_t capacity) {
    return ClapPlugin::of(p)->valueToText(id, value, out, capacity);
}
bool CLAP_CALL paramTextToValue(const clap_plugin* p, clap_id id, const char* text, double* value) {
    return text && value && ClapPlugin::of(p)->textToValue(id, text, *value);
}
// A missing list is replaced by an empty one, because flush takes references. With kNowhere,
// sendEdits returns before draining, so queued edits stay for a later call.
void CLAP_CALL paramFlush(const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) {
    static const clap_input_events kNone = {nullptr, nullptr, nullptr};
    static const clap_output_events kNowhere = {nullptr, nullptr};
    ClapPlugin::of(p)->flush(in ? *in : kNone, out ? *out : kNowhere);
}

}  // namespace

// The order must match the members of clap_plugin_params.
const clap_plugin_params kParamsExtension = {paramCount, paramInfo, paramValue, paramValueToText, paramTextToValue,
                                             paramFlush};

bool ClapPlugin::parameterValue(clap_id id, double& value) const {
    const ClapParam* param = params.find(id);
    if (!param) return false;
    // With 4 steps a core value of 0.5 is reported as 2; a continuous parameter reports 0.5
    // itself.
    value = ClapParams::plainOf(*param, core->getParameter(param->index));
    return true;
}

bool ClapPlugin::valueToText(clap_id id, double value, char* out, std::uint32_t capacity) const {
    const ClapParam* param = params.find(id);
    return param && params.valueToText(*param, value, core->parameterContext(), out, capacity);
}

bool ClapPlugin::textToValue(clap_id id, const char* text, double& value) const {
    const ClapParam* param = params.find(id);
    return param && params.textToValue(*param, text, core->parameterContext(), value);
}

}  // namespace clapadapter
