#include "clap/ClapParams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Text.h"

namespace clapadapter {

namespace {

// Room for a display or a label; the table writes at most core::kLongDisplayRoom characters.
constexpr int kTextRoom = 64;

void copyInto(char* out, std::size_t capacity, const char* text) {
    if (capacity == 0) return;
    std::size_t n = std::strlen(text);
    if (n >= capacity) n = capacity - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

bool sameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The text without the spaces around it, into out (at most room bytes).
bool trimmed(const char* text, char* out, std::size_t room) {
    while (*text == ' ' || *text == '\t') ++text;
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    if (n == 0 || n >= room) return false;
    std::memcpy(out, text, n);
    out[n] = 0;
    return true;
}

// The display with the label after it when it shows a number ("3.33 kHz"); a named position shows
// alone ("byp", "off"). Padding the display holds for narrow VST 2.x fields is dropped.
void displayAndLabel(const core::ParamInfo& info, float value, const core::ParamContext& context, char* out) {
    char display[kTextRoom] = {};
    char label[kTextRoom] = {};
    info.display(value, context, display);
    info.label(value, context, label);
    char shown[kTextRoom] = {};
    char unit[kTextRoom] = {};
    trimmed(display, shown, sizeof shown);
    trimmed(label, unit, sizeof unit);
    copyInto(out, kTextRoom, shown);
    char* end = nullptr;
    std::strtod(shown, &end);
    if (unit[0] && end != shown) {
        const std::size_t used = std::strlen(out);
        if (used + 1 < kTextRoom) {
            out[used] = ' ';
            copyInto(out + used + 1, kTextRoom - used - 1, unit);
        }
    }
}

}  // namespace

clap_id paramIdOfSymbol(const char* symbol) {
    std::uint32_t hash = 2166136261u;
    for (const char* c = symbol; *c; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 16777619u;
    }
    return hash & 0x7FFFFFFFu;
}

ClapParams::ClapParams(const core::ParamTable& table) : table(table) {
    byIndex.reserve(static_cast<std::size_t>(std::max(0, table.count)));
    for (int32 i = 0; i < table.count; ++i) {
        clap_id id = paramIdOfSymbol(table[i].symbol);
        // Two symbols of one hash: the later parameter takes the next free id, which stays the same
        // as long as the table does.
        while (std::any_of(byIndex.begin(), byIndex.end(), [&](const ClapParam& p) { return p.id == id; }))
            id = (id + 1) & 0x7FFFFFFFu;
        byIndex.push_back({id, i, std::max<int32>(0, table[i].steps)});
    }
    byId = byIndex;
    std::sort(byId.begin(), byId.end(), [](const ClapParam& a, const ClapParam& b) { return a.id < b.id; });
}

const ClapParam* ClapParams::find(clap_id id) const {
    const auto at = std::lower_bound(byId.begin(), byId.end(), id, [](const ClapParam& p, clap_id v) { return p.id < v; });
    return at != byId.end() && at->id == id ? &byIndex[static_cast<std::size_t>(at->index)] : nullptr;
}

const ClapParam* ClapParams::find(clap_id id, const void* cookie) const {
    const auto* param = static_cast<const ClapParam*>(cookie);
    if (param >= byIndex.data() && param < byIndex.data() + byIndex.size() && param->id == id) return param;
    return find(id);
}

double ClapParams::plainOf(const ClapParam& param, float normalized) {
    const double v = std::clamp(static_cast<double>(normalized), 0.0, 1.0);
    if (param.steps == 0) return v;
    // A value on a step is that step's whole number; one between steps (from a chunk a 0..1 host
    // saved) keeps its place, so that the host truncates it to the step the core plays.
    const double plain = v * param.steps;
    const double step = std::round(plain);
    return std::fabs(plain - step) < 1e-4 ? step : plain;
}

float ClapParams::normalizedOf(const ClapParam& param, double plain) {
    const double v = std::clamp(plain, minimum(param), maximum(param));
    if (param.steps == 0) return static_cast<float>(v);
    // Step k is k / steps, the float a 0..1 host gives for it; a value between steps is passed on as
    // it came, and the core takes its step as it does from any host. Exact both ways for a float.
    return static_cast<float>(v / param.steps);
}

void ClapParams::fillInfo(const ClapParam& param, clap_param_info& info) const {
    const core::ParamInfo& row = table[param.index];
    std::memset(&info, 0, sizeof info);
    info.id = param.id;
    info.cookie = const_cast<ClapParam*>(&param);
    if (row.automatable) info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (param.steps > 0) {
        info.flags |= CLAP_PARAM_IS_STEPPED;
        if (row.unit == core::Unit::index) info.flags |= CLAP_PARAM_IS_ENUM;
    }
    copyInto(info.name, sizeof info.name, row.name);
    info.min_value = minimum(param);
    info.max_value = maximum(param);
    info.default_value = plainOf(param, row.defaultValue);
}

bool ClapParams::valueToText(const ClapParam& param, double plain, const core::ParamContext& context, char* out,
                             std::uint32_t capacity) const {
    if (!out || capacity == 0 || !std::isfinite(plain)) return false;
    char text[kTextRoom];
    displayAndLabel(table[param.index], normalizedOf(param, plain), context, text);
    copyInto(out, capacity, text);
    return true;
}

bool ClapParams::textToValue(const ClapParam& param, const char* given, const core::ParamContext& context,
                             double& plain) const {
    char text[kTextRoom];
    if (!given || !trimmed(given, text, sizeof text)) return false;
    const core::ParamInfo& row = table[param.index];
    for (int32 k = 0; k < row.namedCount; ++k) {
        if (row.namedValues[k].name && sameText(text, row.namedValues[k].name)) {
            plain = plainOf(param, row.namedValues[k].value);
            return true;
        }
    }
    // A stepped parameter's positions by what they show, with or without the label.
    for (int32 k = 0; k < param.steps + 1 && param.steps > 0; ++k) {
        const float value = normalizedOf(param, k);
        char display[kTextRoom] = {};
        char both[kTextRoom];
        row.display(value, context, display);
        displayAndLabel(row, value, context, both);
        if (sameText(text, display) || sameText(text, both)) {
            plain = k;
            return true;
        }
    }
    char* end = nullptr;
    double real = std::strtod(text, &end);
    if (end == text || !std::isfinite(real)) return false;
    while (*end == ' ') ++end;
    // After the number: nothing, the label the value shows, or Hz with or without a k.
    bool fits = *end == 0;
    if (row.unit == core::Unit::hertz && (sameText(end, "k") || sameText(end, "khz"))) {
        real *= 1000.0;
        fits = true;
    } else if (row.unit == core::Unit::hertz && sameText(end, "hz")) {
        fits = true;
    }
    const float value = row.fromReal(static_cast<float>(real), context);
    if (!fits) {
        char label[kTextRoom] = {};
        row.label(value, context, label);
        fits = label[0] && sameText(end, label);
    }
    if (!fits) return false;
    plain = plainOf(param, value);
    return true;
}

}  // namespace clapadapter
