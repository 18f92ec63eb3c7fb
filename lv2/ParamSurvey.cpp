/*
 * Turns the parameters of an AEffect, which are bare values from 0 to 1 with a display text, into
 * LV2 control ports that speak in the displayed units. surveyParameters sweeps each parameter over
 * a grid at two sample rates and records what the effect displays. classify then decides from
 * those readings whether the port is a toggle, a list of steps, a continuous range or the plain
 * value, and fills in its limits, default and conversion tables. PortParam::toPlugin and toPort
 * rely on those tables, so they are meaningful only for a parameter that has been classified.
 */
#include "lv2/ParamSurvey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Fine enough that the readings of a display rounded to three or four figures interpolate to values
// a user can tell apart, and small enough to survey a plug-in of a hundred parameters in a blink.
constexpr int kGrid = 1024;
// Up to this many different readings count as separate steps; a longer run of whole numbers is
// treated as a continuous range.
constexpr int kMostSteps = 64;
// The final pass runs at this rate, and frequencies are stored as fractions of it.
constexpr float kSurveyRate = 44100.0f;

std::string trimmed(const char* text) {
    std::string s(text);
    const auto first = s.find_first_not_of(" \t");
    // Text of nothing but blanks ends here, so the second search always finds a character.
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Asks the effect for a text. The buffer starts zeroed, so an effect that writes nothing gives an
// empty string, and the last byte is cleared so that the text always ends.
std::string dispatchText(AEffect* effect, int32 opcode, int index) {
    char text[256] = {};
    effect->dispatcher(effect, opcode, index, 0, text, 0.0f);
    text[sizeof text - 1] = 0;
    return trimmed(text);
}

// Makes a valid LV2 symbol from a display name: letters and digits are kept in lower case and each
// stretch of other characters becomes one underscore. "Low Cut (Hz)" gives low_cut_hz. A symbol
// may not start with a digit, so "2nd Gain" gives p_2nd_gain. The result need not be unique;
// surveyParameters sees to that.
std::string symbolOf(const std::string& name) {
    std::string symbol;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            symbol += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!symbol.empty() && symbol.back() != '_')
            symbol += '_';
    }
    while (!symbol.empty() && symbol.back() == '_') symbol.pop_back();
    if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0]))) symbol = "p_" + symbol;
    return symbol;
}

// The grid size is a power of two, so each grid value is an exact float and both ends, 0 and 1,
// are hit precisely.
float gridValue(int k) { return static_cast<float>(k) / static_cast<float>(kGrid); }

// What the effect displays at one value; number means something only when numeric is true.
struct Reading {
    std::string text;
    std::string label;
    bool numeric = false;
    double number = 0.0;
};

// Linear interpolation of y over increasing x, clamped at the ends.
float interpolate(const std::vector<float>& xs, const std::vector<float>& ys, float x) {
    if (xs.empty()) return 0.0f;
    if (xs.size() == 1) return ys[0];
    // Falling tables work too, because each comparison goes through before(). toPlugin needs this
    // when the display falls as the value rises.
    const bool rising = xs.back() > xs.front();
    auto before = [&](float a, float b) { return rising ? a < b : a > b; };
    if (!before(xs.front(), x)) return ys.front();
    if (!before(x, xs.back())) return ys.back();
    size_t lo = 0, hi = xs.size() - 1;
    // Keeps x at or after xs[lo] and before xs[hi] in table order. As the table is strictly
    // monotonic, the division below never meets a zero width.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (before(x, xs[mid]))
            hi = mid;
        else
            lo = mid;
    }
    const double t = (static_cast<double>(x) - xs[lo]) / (static_cast<double>(xs[hi]) - xs[lo]);
    return static_cast<float>(ys[lo] + t * (static_cast<double>(ys[hi]) - ys[lo]));
}

// Fills in the kind, limits, default and tables of one parameter. It needs pluginDefault to be set
// already, and kGrid + 1 entries in both sets of readings.
void classify(PortParam& param, const std::vector<Reading>& readings, const std::vector<Reading>& doubled,
              const Reading& atDefault) {
    // Stretches of equal text, in value order.
    struct Run {
        int first, last;
    };
    std::vector<Run> runs;
    for (int k = 0; k <= kGrid; ++k)
        if (runs.empty() || readings[k].text != readings[runs.back().first].text)
            runs.push_back({k, k});
        else
            runs.back().last = k;
    std::set<std::string> distinct;
    for (const Reading& r : readings) distinct.insert(r.text);
    // False if a text comes back after another one: "1", "2", "1" is three runs but two texts.
    // Such a parameter cannot be a list of steps, since one port value would stand for two places.
    const bool eachTextOnce = distinct.size() == runs.size();
    bool anyWord = false, allIntegers = true;
    for (const Reading& r : readings) {
        if (!r.numeric) anyWord = true;
        if (!r.numeric || r.number != std::floor(r.number)) allIntegers = false;
    }

    if (distinct.size() <= 1) {
        param.kind = PortParam::Kind::Plain;
    } else if (runs.size() == 2 && !readings.front().numeric && !readings.back().numeric) {
        param.kind = PortParam::Kind::Toggle;
        // Each step's v is the first grid value that shows its text, which toPort relies on.
        param.steps = {{0.0f, gridValue(runs[0].first), readings[runs[0].first].text},
                       {1.0f, gridValue(runs[1].first), readings[runs[1].first].text}};
    } else if (eachTextOnce && static_cast<int>(runs.size()) <= kMostSteps && (anyWord || allIntegers)) {
        param.kind = PortParam::Kind::Steps;
        param.enumeration = anyWord;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Reading& r = readings[runs[i].first];
            // Words have no number of their own, so they are numbered 0, 1, 2 by position; whole
            // numbers keep their displayed value, so a voice count of 1 to 4 gives a port from 1
            // to 4.
            param.steps.push_back({anyWord ? static_cast<float>(i) : static_cast<float>(r.number), gridValue(runs[i].first), r.text});
        }
    } else {
        param.kind = PortParam::Kind::Continuous;
    }

    if (param.kind == PortParam::Kind::Steps || param.kind == PortParam::Kind::Toggle) {
        // Displayed numbers may fall as the value rises, so the limits are searched for rather
        // than taken from the two ends.
        param.portMin = param.portMax = param.steps[0].x;
        for (const PortStep& s : param.steps) {
            param.portMin = std::min(param.portMin, s.x);
            param.portMax = std::max(param.portMax, s.x);
        }
        param.portDefault = param.toPort(param.pluginDefault);
        return;
    }
    if (param.kind == PortParam::Kind::Plain) {
        param.portMin = 0.0f;
        param.portMax = 1.0f;
        param.portDefault = param.pluginDefault;
        return;
    }

    // Words inside a numeric range ("byp", "off", "-inf") stand for the number their neighbours
    // point to; they become scale points there.
    std::vector<double> numbers(kGrid + 1);
    std::vector<int> numeric;
    for (int k = 0; k <= kGrid; ++k)
        if (readings[k].numeric) numeric.push_back(k);
    // A line through the neighbours needs two numeric readings; with fewer, the value is passed on
    // unconverted.
    if (numeric.size() < 2) {
        param.kind = PortParam::Kind::Plain;
        param.portDefault = param.pluginDefault;
        return;
    }
    for (int k = 0; k <= kGrid; ++k) {
        if (readings[k].numeric) {
            numbers[k] = readings[k].number;
            continue;
        }
        // k itself is not numeric, so this finds the first numeric reading after it. Before the
        // first or after the last one, the nearest two are used and the line is extended.
        auto after = std::lower_bound(numeric.begin(), numeric.end(), k);
        int a, b;
        if (after == numeric.begin()) {
            a = numeric[0];
            b = numeric[1];
        } else if (after == numeric.end()) {
            a = numeric[numeric.size() - 2];
            b = numeric.back();
        } else {
            a = *(after - 1);
            b = *after;
        }
        const double ya = readings[a].number, yb = readings[b].number;
        // With "off" at k = 0, then 1 and 3 at the next two points, this gives 1 + 2 * (0 - 1) / 1
        // = -1, which the next step turns into 0.
        double y = ya + (yb - ya) * (k - a) / static_cast<double>(b - a);
        // Extrapolated past zero from one side: the word means zero (a bypassed filter, "off").
        if ((ya >= 0.0 && yb >= 0.0 && y < 0.0) || (ya <= 0.0 && yb <= 0.0 && y > 0.0)) y = 0.0;
        numbers[k] = y;
    }

    // A reading that doubles with the sample rate is a frequency: hosts get it as a fraction of the
    // rate (lv2:sampleRate) and show it in Hz at whatever rate they run.
    int scaling = 0, total = 0;
    for (int k = 0; k <= kGrid; ++k) {
        // Readings below 1 are skipped, because display rounding would swamp their ratio and zero
        // cannot be divided by.
        if (!readings[k].numeric || !doubled[k].numeric || std::fabs(readings[k].number) < 1.0) continue;
        ++total;
        if (std::fabs(doubled[k].number / readings[k].number - 2.0) < 0.05) ++scaling;
    }
    // More than 256 of the 1025 points must be comparable and nine tenths of them must double, so
    // a few rounded or clamped readings do not hide a frequency. A reading of 11025 is then stored
    // as 0.25.
    param.sampleRate = total > kGrid / 4 && scaling >= total * 9 / 10;
    const double scale = param.sampleRate ? 1.0 / kSurveyRate : 1.0;

    // One point per displayed value, at the middle of the values that show it (at the end of the
    // range for the first and the last), which leaves a strictly monotonic table.
    std::vector<float> vs, xs;
    // Equality is tested after the conversion to float, so neighbours that differ only in double
    // precision also merge. A reading held from k = 100 to 103 gets v = 101.5 / 1024, about
    // 0.0991.
    for (int k = 0; k <= kGrid;) {
        const float x = static_cast<float>(numbers[k] * scale);
        int last = k;
        while (last < kGrid && static_cast<float>(numbers[last + 1] * scale) == x) ++last;
        const float v = k == 0 ? 0.0f : last == kGrid ? 1.0f : 0.5f * (gridValue(k) + gridValue(last));
        vs.push_back(v);
        xs.push_back(x);
        k = last + 1;
    }
    bool monotonic = xs.size() >= 2;
    const bool rising = monotonic && xs.back() > xs.front();
    // A display that turns back has no inverse, so toPlugin could not tell which value was meant;
    // the parameter falls back to the plain range 0 to 1.
    for (size_t i = 1; monotonic && i < xs.size(); ++i) monotonic = rising ? xs[i] > xs[i - 1] : xs[i] < xs[i - 1];
    if (!monotonic) {
        param.kind = PortParam::Kind::Plain;
        param.sampleRate = false;
        param.portMin = 0.0f;
        param.portMax = 1.0f;
        param.portDefault = param.pluginDefault;
        return;
    }
    param.tableV = std::move(vs);
    param.tableX = std::move(xs);
    param.portMin = std::min(param.tableX.front(), param.tableX.back());
    param.portMax = std::max(param.tableX.front(), param.tableX.back());
    // The default is what the display shows at it, rather than a reading interpolated between two.
    param.portDefault = atDefault.numeric ? std::clamp(static_cast<float>(atDefault.number * scale), param.portMin, param.portMax)
                                          : param.toPort(param.pluginDefault);
    // Words that interrupt the numbers become labels at the position worked out for them above.
    for (const Run& run : runs) {
        const Reading& r = readings[run.first];
        if (r.numeric) continue;
        param.scalePoints.push_back({static_cast<float>(numbers[run.first] * scale), gridValue(run.first), r.text});
    }
}

}  // namespace

// Accepts a number followed by nothing, "L" or "R"; any other ending, as in "12 dB", makes the
// text a word. "30L" gives -30. strtod also accepts "inf", which is refused here. On false, number
// is left untouched.
bool readDisplayNumber(const std::string& text, const std::string& label, double& number) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value)) return false;
    const std::string rest = trimmed(end);
    // A pan position reads "30L", "0", "30R".
    if (rest == "L")
        value = -value;
    else if (!rest.empty() && rest != "R")
        return false;
    // A unit with a kilo prefix is brought to its base: 2.5 with the label "kHz" gives 2500.
    if (label.size() > 1 && label[0] == 'k') value *= 1000.0;
    number = value;
    return true;
}

// Converts a port value to the effect's 0 to 1. For a sampleRate parameter the table holds
// fractions of the rate, so port must be one too.
float PortParam::toPlugin(float port) const {
    switch (kind) {
        case Kind::Toggle: return port >= 0.5f ? steps[1].v : steps[0].v;
        case Kind::Steps: {
            // The nearest step wins and a tie goes to the earlier one: with steps at 1, 2 and 3, a
            // port value of 2.4 selects 2.
            const PortStep* best = &steps[0];
            for (const PortStep& s : steps)
                if (std::fabs(s.x - port) < std::fabs(best->x - port)) best = &s;
            return best->v;
        }
        case Kind::Continuous: return std::clamp(interpolate(tableX, tableV, port), 0.0f, 1.0f);
        case Kind::Plain:
        default: return std::isfinite(port) ? std::clamp(port, 0.0f, 1.0f) : pluginDefault;
    }
}

// The inverse of toPlugin. Steps are stored by rising v, so the last one not above the value is
// the one on display there; for steps starting at 0, 0.25 and 0.5, a value of 0.3 selects the
// second.
float PortParam::toPort(float value) const {
    switch (kind) {
        case Kind::Toggle:
        case Kind::Steps: {
            const PortStep* shown = &steps[0];
            for (const PortStep& s : steps)
                if (s.v <= value) shown = &s;
            return shown->x;
        }
        case Kind::Continuous: return interpolate(tableV, tableX, value);
        case Kind::Plain:
        default: return value;
    }
}

// Moves every parameter of the effect through its whole range, so it must not run while the effect
// is in use. Each parameter gets its value back, but the effect is left at the survey rate,
// whatever its rate was before.
std::vector<PortParam> surveyParameters(AEffect* effect) {
    const int count = effect->numParams;
    std::vector<PortParam> params(count);
    std::vector<std::vector<Reading>> readings(count), doubled(count);
    std::vector<Reading> defaults(count);
    auto read = [&](std::vector<std::vector<Reading>>& into) {
        for (int i = 0; i < count; ++i) {
            const float keep = effect->getParameter(effect, i);
            into[i].resize(kGrid + 1);
            for (int k = 0; k <= kGrid; ++k) {
                effect->setParameter(effect, i, gridValue(k));
                Reading& r = into[i][k];
                r.text = dispatchText(effect, effGetParamDisplay, i);
                r.label = dispatchText(effect, effGetParamLabel, i);
                r.numeric = readDisplayNumber(r.text, r.label, r.number);
            }
            // Restored before the next parameter is swept, so each sweep sees the others at their
            // original values. The text read now belongs to the untouched default.
            effect->setParameter(effect, i, keep);
            Reading& d = defaults[i];
            d.text = dispatchText(effect, effGetParamDisplay, i);
            d.label = dispatchText(effect, effGetParamLabel, i);
            d.numeric = readDisplayNumber(d.text, d.label, d.number);
        }
    };
    // The doubled rate comes first so that the second pass overwrites defaults with texts at the
    // normal rate, the one the tables are built from.
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 2.0f * kSurveyRate);
    read(doubled);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, kSurveyRate);
    read(readings);

    // The adapter's own ports keep their symbols; a parameter of the same name gets a suffix.
    std::set<std::string> symbols = {"latency", "events_in", "events_out", "midi_in", "midi_out"};
    for (int c = 0; c < std::max(effect->numInputs, effect->numOutputs); ++c)
        for (const char* side : {"in", "out"}) {
            // Both naming styles are reserved, numbered and left/right, so a parameter called "In
            // L" cannot clash with an audio port.
            symbols.insert(std::string(side) + "_" + std::to_string(c + 1));
            symbols.insert(std::string(side) + (c == 0 ? "_l" : "_r"));
        }
    for (int i = 0; i < count; ++i) {
        PortParam& p = params[i];
        p.index = i;
        p.name = dispatchText(effect, effGetParamName, i);
        if (p.name.empty()) p.name = "Parameter " + std::to_string(i);
        // Two parameters named "Gain" at 0 and 3 become gain and gain_3; the suffix is added again
        // for as long as the symbol is taken.
        p.symbol = symbolOf(p.name);
        // Appended piecewise: g++ 12 at -O3 warns falsely (-Wrestrict) on "_" + std::to_string(i).
        while (!symbols.insert(p.symbol).second) p.symbol.append("_").append(std::to_string(i));
        // The sweeps have put the value back, so this is what the effect held on entry.
        p.pluginDefault = effect->getParameter(effect, i);
        // The last label that is not empty wins. kHz becomes Hz because readDisplayNumber has
        // already multiplied those readings by 1000.
        for (const Reading& r : readings[i])
            if (!r.label.empty()) p.unit = r.label == "kHz" ? "Hz" : r.label;
        classify(p, readings[i], doubled[i], defaults[i]);
    }
    return params;
}
