#include "lv2/PortParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Text.h"

namespace {

using core::ParamContext;
using core::ParamInfo;
using core::Unit;

// Parameters whose real value depends on what the plug-in holds (the samples it has) take the
// most it can hold here, so that a port value means one thing.
ParamContext contextAt(double sampleRate) {
    ParamContext context;
    context.sampleRate = sampleRate;
    context.itemCount = 1 << 20;
    return context;
}

// A real value's lower end that is no number (a level of 0 is -inf dB) is read a step above.
constexpr float kFloorValue = 1.0f / 2048.0f;

float realAt(const ParamInfo& info, float v, double rate) {
    const float real = info.toReal(v, contextAt(rate));
    return std::isfinite(real) ? real : info.toReal(kFloorValue, contextAt(rate));
}

std::string displayAt(const ParamInfo& info, float v) {
    char text[core::kLongDisplayRoom + 1] = {};
    info.display(v, contextAt(44100.0), text);
    return text;
}

std::string numberText(float x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
    return text;
}

}  // namespace

const char* lv2UnitOf(Unit unit) {
    switch (unit) {
        case Unit::hertz: return "units:hz";
        case Unit::decibels: return "units:db";
        case Unit::milliseconds: return "units:ms";
        case Unit::octaves: return "units:oct";
        case Unit::percent: return "units:pc";
        default: return "";
    }
}

std::vector<PortParam> portParamsOf(const core::ParamTable& table) {
    std::vector<PortParam> params(static_cast<size_t>(table.count));
    for (int32 i = 0; i < table.count; ++i) {
        const ParamInfo& info = table[i];
        PortParam& p = params[static_cast<size_t>(i)];
        p.index = i;
        p.info = &info;
        p.name = info.name;
        p.symbol = info.symbol;
        p.pluginDefault = info.defaultValue;
        if (info.steps == 1 && info.unit == Unit::none)
            p.kind = PortParam::Kind::Toggle;
        else if (info.unit == Unit::none)
            p.kind = PortParam::Kind::Plain;
        else if (info.steps > 0)
            p.kind = PortParam::Kind::Steps;
        else
            p.kind = PortParam::Kind::Continuous;
        switch (p.kind) {
            case PortParam::Kind::Toggle:
            case PortParam::Kind::Plain:
                p.portMin = 0.0f;
                p.portMax = 1.0f;
                break;
            case PortParam::Kind::Steps:
            case PortParam::Kind::Continuous: {
                // A frequency's bounds hold at both common rates.
                const std::vector<double> rates =
                    info.unit == Unit::hertz ? std::vector<double>{44100.0, 48000.0} : std::vector<double>{48000.0};
                p.portMin = INFINITY;
                p.portMax = -INFINITY;
                for (double rate : rates)
                    for (float end : {0.0f, 1.0f}) {
                        const float x = realAt(info, end, rate);
                        p.portMin = std::min(p.portMin, x);
                        p.portMax = std::max(p.portMax, x);
                    }
                break;
            }
        }
        p.portDefault = p.toPort(info.defaultValue, 44100.0);
        if (p.kind == PortParam::Kind::Toggle || p.kind == PortParam::Kind::Steps) {
            // Every step with its display; a list of words is an enumeration.
            const int32 steps = p.kind == PortParam::Kind::Toggle ? 1 : info.steps;
            for (int32 k = 0; k <= steps; ++k) {
                const float v = static_cast<float>(k) / static_cast<float>(steps);
                const float x = p.toPort(v, 44100.0);
                std::string text = displayAt(info, v);
                if (text != numberText(x)) p.enumeration = p.kind == PortParam::Kind::Steps && info.unit != Unit::noteNumber;
                if (p.scalePoints.empty() || p.scalePoints.back().x != x) p.scalePoints.push_back({x, text});
            }
            if (!p.enumeration && p.kind == PortParam::Kind::Steps) {
                // Numbers read as numbers; only the named ones (a note number's "off") are points.
                std::vector<PortStep> named;
                for (int32 n = 0; n < info.namedCount; ++n)
                    named.push_back({p.toPort(info.namedValues[n].value, 44100.0), info.namedValues[n].name});
                p.scalePoints = named;
            }
        } else if (p.kind == PortParam::Kind::Continuous) {
            for (int32 n = 0; n < info.namedCount; ++n) {
                // A frequency's top is the rate's, so its name goes at the port's top.
                const float v = info.namedValues[n].value;
                const float x = info.unit == Unit::hertz && v == 1.0f ? p.portMax : p.toPort(v, 44100.0);
                p.scalePoints.push_back({x, info.namedValues[n].name});
                if (v == info.defaultValue) p.portDefault = x;
            }
        }
    }
    return params;
}

float PortParam::toPlugin(float port, double sampleRate) const {
    if (!std::isfinite(port)) return pluginDefault;
    switch (kind) {
        case Kind::Toggle: return port >= 0.5f ? 1.0f : 0.0f;
        case Kind::Plain: return std::clamp(port, 0.0f, 1.0f);
        case Kind::Steps: return info->fromReal(std::round(port), contextAt(sampleRate));
        case Kind::Continuous:
        default:
            // The bottom of a level whose 0 is -inf dB is that 0; the ends of a frequency's range are
            // its ends at any rate.
            if (port <= portMin && !std::isfinite(info->toReal(0.0f, contextAt(sampleRate)))) return 0.0f;
            if (info->unit == Unit::hertz && port >= portMax) return 1.0f;
            if (info->unit == Unit::hertz && port <= portMin) return 0.0f;
            return info->fromReal(port, contextAt(sampleRate));
    }
}

float PortParam::toPort(float value, double sampleRate) const {
    switch (kind) {
        case Kind::Toggle: return value >= 0.5f ? 1.0f : 0.0f;
        case Kind::Plain: return value;
        case Kind::Steps:
        case Kind::Continuous:
        default:
            // A frequency's ends are the port's ends, whatever the rate.
            if (info->unit == Unit::hertz && value >= 1.0f) return portMax;
            if (info->unit == Unit::hertz && value <= 0.0f) return portMin;
            return std::clamp(realAt(*info, value, sampleRate), portMin, portMax);
    }
}
