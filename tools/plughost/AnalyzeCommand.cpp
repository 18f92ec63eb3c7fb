// plughost analyze: what a trigger's detector sees in a track, the hits it finds there with the
// settings given, and settings that part the hits from the bleed. It drives the plug-in as any host
// does: the hits come from its MIDI out ("Hit Note"), the detector signal from its "Filter Listen"
// output, and the values it sets and suggests are the plug-in's own parameter table's conversions of
// dB, Hz and ms at the rate it renders at.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/ParamTable.h"
#include "core/Text.h"
#include "platform/Terminal.h"
#include "tools/plughost/AnalyzeFingerprint.h"
#include "tools/plughost/AnalyzeKey.h"
#include "tools/plughost/AnalyzePlot.h"
#include "tools/plughost/Analysis.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/Commands.h"
#include "tools/plughost/ParamValues.h"
#include "tools/plughost/ProgressLine.h"
#include "tools/plughost/WholeFile.h"
#include "trigger/engine/StrokeLearner.h"

namespace plughost {

namespace {

// The parameters analyze reads and sets, by name; -1 where the plug-in has none of that name.
struct TriggerParams {
    int level = -1, hold = -1, listen = -1, hitNote = -1;  // needed
    int lowCut = -1, highCut = -1, retrigger = -1, preGain = -1, lookahead = -1, match = -1, keyMargin = -1;

    explicit TriggerParams(Plugin& plugin)
        : level(plugin.findParam("Trigger Level")),
          hold(plugin.findParam("Hold time")),
          listen(plugin.findParam("Filter Listen")),
          hitNote(plugin.findParam("Hit Note")),
          lowCut(plugin.findParam("LowCut Freq")),
          highCut(plugin.findParam("HighCut Freq")),
          retrigger(plugin.findParam("Retrigger")),
          preGain(plugin.findParam("PreTrigger Gain")),
          lookahead(plugin.findParam("Lookahead")),
          match(plugin.findParam("Match")),
          keyMargin(plugin.findParam("Key Margin")) {}
};

// Note 36 (C1): what the notes' number is does not matter, only that they come.
constexpr float kHitNoteValue = 37.0f / 128.0f;

// A parameter set for a render: its 0..1 value and, where analyze found that value for a real value
// in the parameter's unit, that real value (NaN otherwise), so that a suggestion prints in both forms.
struct Setting {
    int index = -1;
    float value = 0.0f;
    float real = std::numeric_limits<float>::quiet_NaN();
};
using Settings = std::vector<Setting>;

// Drumlet2's parameters as its table converts them at the rate analyze renders at: no display text
// is read to find a value.
struct TableValues {
    const core::ParamTable& table;
    core::ParamContext context;

    // The real value of a 0..1 value in the parameter's unit; NaN at a named position, whose number
    // means nothing ("byp", "-inf").
    double real(int index, float value) const {
        const core::ParamInfo& p = table[index];
        for (int i = 0; p.namedValues && i < p.namedCount; ++i)
            if (p.namedValues[i].value == value) return std::nan("");
        return p.toReal(value, context);
    }
    // The setting for a real value: the table's own 0..1 value for it, exactly what --set gives for
    // that value in its unit, so that both forms of the suggestion set what analyze rendered with.
    Setting setting(int index, double real) const {
        const float asFloat = static_cast<float>(real);
        return {index, table[index].fromReal(asFloat, context), asFloat};
    }
    // The setting as a host shows it: name, display and, where the value is a number, label.
    std::string shown(const Setting& s) const {
        const core::ParamInfo& p = table[s.index];
        char display[core::kLongDisplayRoom + 1] = {}, label[core::kLongDisplayRoom + 1] = {};
        p.display(s.value, context, display);
        if (!std::isnan(real(s.index, s.value))) p.label(s.value, context, label);
        return std::string(p.name) + " " + display + (label[0] ? " " : "") + label;
    }
};

// One render of the input: the detector level of each frame (from the output, when "Filter
// Listen" is on) and the hits reported, both placed after the plug-in's latency as a DAW places them.
struct Pass {
    std::vector<float> level;
    std::vector<ReportedHit> hits;
    int32 latency = 0;
};

// On a terminal, a line for each pass over the track, numbered, as the passes over a long track take
// a while; it is wiped when the pass is done, so that what analyze prints between passes stands alone.
ProgressLine passProgress() {
    static int passes = 0;
    return ProgressLine("analyzing, pass " + std::to_string(++passes) + ":", platform::isTerminal(stderr));
}

// Hands Drumlet2 the drum's fingerprint as a host hands it a preset: its own chunk, with the values
// set, and the model in the chunk's fingerprint part.
bool loadFingerprint(Plugin& plugin, const StrokeModel& model) {
    const std::vector<std::uint8_t> chunk = chunkWithFingerprint(plugin.getChunk(true), model);
    if (!chunk.empty() && plugin.setChunk(chunk, true)) return true;
    std::fprintf(stderr, "plughost: the plug-in did not take the drum's fingerprint in its chunk\n");
    return false;
}

// A render with the settings, with the key on the plug-in's key input where one is given (as render
// --key plays it: from the first frame on, silence after its end), and with the fingerprint where
// one is given.
bool renderPass(const std::string& path, const Options& options, const Audio& input, const Audio* key,
                const Settings& settings, float preGain, Pass& pass, const StrokeModel* model = nullptr) {
    auto plugin = openPlugin(path, options);
    if (!plugin) return false;
    if (key) plugin->routeKey(key->channels);
    if (!options.has("rate")) plugin->setSampleRate(static_cast<float>(input.sampleRate));
    if (!applySets(*plugin, options)) return false;
    for (const Setting& s : settings) plugin->setParam(s.index, s.value);
    if (model && !loadFingerprint(*plugin, *model)) return false;
    plugin->inputConnected[1] = input.channels.size() > 1;
    plugin->processLevel = 4;  // offline
    plugin->resume();
    const int32 latency = plugin->latency();
    const size_t frames = input.frames();
    const int32 block = plugin->blockSize;
    pass.latency = latency;
    pass.level.assign(frames, 0.0f);
    pass.hits.clear();
    std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};
    const auto& right = input.channels.size() > 1 ? input.channels[1] : input.channels[0];
    plugin->sentMidi.clear();
    ProgressLine progress = passProgress();
    for (size_t start = 0; start < frames + static_cast<size_t>(latency); start += static_cast<size_t>(block)) {
        const int32 n = static_cast<int32>(std::min<size_t>(block, frames + latency - start));
        std::fill(inLeft.begin(), inLeft.end(), 0.0f);
        std::fill(inRight.begin(), inRight.end(), 0.0f);
        const size_t available = start < frames ? std::min<size_t>(n, frames - start) : 0;
        std::copy_n(input.channels[0].begin() + static_cast<std::ptrdiff_t>(start), available, inLeft.begin());
        std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(start), available, inRight.begin());
        plugin->processReplacing(inputs, outputs, n);
        for (int32 k = 0; k < n; ++k) {
            const long long at = static_cast<long long>(start) + k - latency;
            if (at >= 0 && at < static_cast<long long>(frames))
                pass.level[static_cast<size_t>(at)] = std::min(1.0f, std::fabs(outLeft[k]) * preGain);
        }
        for (const SentMidi& sent : plugin->sentMidi) {
            const long long at = std::max<long long>(
                0, static_cast<long long>(start) + std::clamp<int32>(sent.deltaFrames, 0, n - 1) - latency);
            const int status = sent.bytes[0] & 0xF0;
            if (status == 0x90 && sent.bytes[2] > 0) {
                pass.hits.push_back({at, -1, sent.bytes[2]});
            } else if ((status == 0x80 || status == 0x90) && !pass.hits.empty() && pass.hits.back().endFrame < 0) {
                pass.hits.back().endFrame = at;
            }
        }
        plugin->sentMidi.clear();
        progress.show(std::min(start + n, frames), frames);
    }
    progress.end(false);
    return true;
}

double toDb(double level) { return 20.0 * std::log10(std::max(level, 1e-12)); }
double fromDb(double db) { return std::pow(10.0, db / 20.0); }

// The detector filters tried, in Hz; 0 is off. Off comes first, so that of two settings that part
// the hits as well, the one with fewer filters stays.
const double kLowCuts[] = {0, 80, 150, 300, 600};
const double kHighCuts[] = {0, 70, 100, 150, 220, 330, 500, 800, 1500};
// The rises after a dip that "Retrigger" is tried with, in dB.
const double kRetriggerDb[] = {12.0, 6.0};
// "Match" as analyze suggests it, and the look-ahead it needs: 10 ms holds the whole of a stroke's
// description. The fingerprint learns from the strokes of the detector without filters down to
// kLearnSpanDb under the loudest (the drum's soft strokes and the bleed beside them, over the noise),
// and reads the strokes under the level down to kMatchFloorDb under the loudest.
constexpr double kMatchPercent = 50.0, kMatchLookaheadMs = 10.0;
constexpr double kLearnSpanDb = 36.0, kMatchFloorDb = 36.0;
// The levels tried through the plug-in, the best first.
constexpr size_t kLevelsTried = 6;
// A suggestion no finer than the strokes tell it, so that the same performance at another sample
// rate, its peaks sampled a little apart, reads the same.
constexpr double kLevelStepDb = 0.5, kHoldStepMs = 1.0;
double roundTo(double value, double step) { return step * std::round(value / step); }
// Of two filter settings whose strokes part by gaps this close, the first tried stays (the one with
// fewer filters and lower cuts), so that a slightly different rendering of the same performance (at
// another sample rate) chooses the same.
constexpr double kSameGapDb = 1.0;

// The reading with the drum's fingerprint, and "Match" as tried against it.
struct FingerprintReading {
    std::vector<Stroke> strokes;  // the drum's: those over the level, and those under it it takes
    float floor = 0.0f;           // the softest stroke it reads
    int under = 0, taken = 0;     // the strokes under the level down to the floor, and those it takes
    int unsure = 0;               // and those it scores near the share "Match" asks for
    bool read = false;            // whether it read the strokes ("Match" is not set off)
    bool parts = false;           // whether few enough are near the share (unsureScores)
    HitMatch without;             // the hits of the suggestion without "Match"
    HitMatch tried{-1, 0};        // the best tried with it: the one suggested, where one is
    Settings settings;            // the suggestion with it, where one does better than without
    HitMatch chosen;
    Pass pass;
    std::string shareText;        // "Match" as tried, as a host shows it
    std::string matchText;        // and with the look-ahead
};

// The reading with the key, and "Key Margin" as tried against it.
struct KeyReading {
    std::vector<Stroke> strokes;  // the drum's: those over the level, and those under it the key takes
    double lookaheadMs = 0.0;     // the look-ahead the strokes are judged with
    double marginDb = std::nan("");  // the margin that parts them
    float floor = 0.0f;           // the softest stroke it reads
    int under = 0, taken = 0;     // the strokes under the level down to the floor, and those it takes
    int unsure = 0;               // and those near the margin
    bool read = false;            // whether there were strokes to choose a margin by
    bool parts = false;           // whether few enough lie near it
    HitMatch without;             // the hits of the suggestion without the margin
    HitMatch tried{-1, 0};        // the best tried with it: the one suggested, where one is
    Settings settings;            // the suggestion with it, where one does better than without
    HitMatch chosen;
    Pass pass;
    std::string marginText;       // "Key Margin" as tried, with the look-ahead, as a host shows them
};

struct Suggestion {
    Settings settings;  // the parameters suggested, by index
    LevelChoice level;  // on the detector of the suggested filters
};

// One setting of a line ready to paste into plughost render.
std::string setOption(Plugin& plugin, int index, const std::string& value) {
    return "--set \"" + plugin.paramName(index) + "=" + value + "\"";
}

void printHits(const std::vector<ReportedHit>& hits, double rate) {
    std::printf("%zu hits:\n      seconds     sample  velocity\n", hits.size());
    for (const ReportedHit& h : hits)
        std::printf("  %11.6f %10lld %9d\n", static_cast<double>(h.frame) / rate, h.frame, h.velocity);
}

}  // namespace

int runAnalyze(int argc, char** argv) {
    Options options(argc, argv, 3, {"strict"});
    if (!options.ok()) return usageError(options.errorText());
    if (auto name = options.unknown({"in", "set", "rate", "block", "png", "from", "to", "strict", "chunk-out", "key"});
        !name.empty())
        return usageError("unknown option --" + name);
    if (!options.has("in")) return usageError("analyze needs --in TRACK.wav");
    if ((options.has("from") || options.has("to")) && !options.has("png"))
        return usageError("--from and --to go with --png");
    Audio input;
    std::string error;
    if (!readAudioOption(options, "in", input, error)) return usageError(error);
    // The other microphones, read as the track is.
    Audio key;
    if (options.has("key") && !readAudioOption(options, "key", key, error)) return usageError(error);
    const Audio* keyed = options.has("key") ? &key : nullptr;
    const double seconds = static_cast<double>(input.frames()) / input.sampleRate;
    double from = 0.0, to = seconds;
    if (options.has("from") && (!parseDouble(options.get("from"), from) || !(from >= 0.0 && from < seconds)))
        return usageError("--from must be a time in seconds within the track (0 to " + std::to_string(seconds) + ")");
    if (options.has("to") && (!parseDouble(options.get("to"), to) || !(to > from && to <= seconds)))
        return usageError("--to must be a time in seconds after --from and within the track (up to " +
                          std::to_string(seconds) + ")");

    // Before the renders, that the picture and the preset have a place to go.
    if (options.has("png") && !checkOutputPlace(options.get("png"), 0, error)) return usageError(error);
    if (options.has("chunk-out") && !checkOutputPlace(options.get("chunk-out"), 0, error)) return usageError(error);

    const std::string path = argv[2];
    auto probe = openPlugin(path, options);
    if (!probe) return 1;
    if (!options.has("rate")) probe->setSampleRate(static_cast<float>(input.sampleRate));
    if (!applySets(*probe, options)) return 2;
    const double rate = probe->sampleRate;
    if (keyed) {
        // The key plays beside the track, at the same rate, from the first frame on, as render plays it.
        if (!inputRateMatches(options.get("key"), key.sampleRate, rate)) return 2;
        if (probe->keyInputChannels() == 0) {
            std::fprintf(stderr,
                         "%s has no key input: a VST 2.x plug-in keeps its two inputs; Drumlet2's CLAP file "
                         "and VST 3 bundle have one\n",
                         path.c_str());
            return 2;
        }
    }
    const TriggerParams params(*probe);
    for (const auto& [index, name] : {std::pair{params.level, "Trigger Level"}, std::pair{params.hold, "Hold time"},
                                      std::pair{params.listen, "Filter Listen"}, std::pair{params.hitNote, "Hit Note"}})
        if (index < 0) {
            std::fprintf(stderr,
                         "plughost: the plug-in has no parameter \"%s\"; analyze needs \"Trigger Level\", \"Hold time\", "
                         "the detector output \"Filter Listen\" and the hit notes of \"Hit Note\"\n",
                         name);
            return 1;
        }
    const core::ParamTable* table = knownParamTable(*probe);
    if (!table) {
        std::fprintf(stderr,
                     "plughost: analyze turns dB, Hz and ms into values with Drumlet2's own parameter table, and %s is "
                     "not Drumlet2 (nor a version with its parameters)\n",
                     path.c_str());
        return 1;
    }
    TableValues values{*table, {}};
    values.context.sampleRate = rate;
    // What the user set stays as set, in both forms of the suggestion: as written (a value in units
    // or 0..1) and as the 0..1 value it gave. The last --set of a parameter counts, as in render.
    std::vector<int> given;
    std::vector<std::string> givenText, givenPlain;
    for (const std::string& text : options.all("set")) {
        const size_t equals = text.rfind('=');
        const int index = probe->findParam(text.substr(0, equals));
        const auto at = std::find(given.begin(), given.end(), index);
        // Written as given where it pastes as it is: a quote or a shell character in it would not.
        std::string value = text.substr(equals + 1);
        if (value.find_first_of("\"\\$`") != std::string::npos) value = plainValueText(probe->getParam(index));
        if (at == given.end()) {
            given.push_back(index);
            givenText.push_back(value);
            givenPlain.push_back(plainValueText(probe->getParam(index)));
        } else {
            givenText[static_cast<size_t>(at - given.begin())] = value;
        }
    }
    auto isGiven = [&](int index) { return index >= 0 && std::find(given.begin(), given.end(), index) != given.end(); };
    // "Hit Note" reads -1 where it is off.
    const bool hitNoteOn =
        isGiven(params.hitNote) && (*table)[params.hitNote].toReal(probe->getParam(params.hitNote), values.context) >= 0.0f;
    const float preGain =
        params.preGain >= 0 ? static_cast<float>(fromDb(values.real(params.preGain, probe->getParam(params.preGain)))) : 1.0f;
    const Settings hitNote = hitNoteOn ? Settings{} : Settings{{params.hitNote, kHitNoteValue}};
    const Settings listen = {{params.listen, 1.0f}};

    // The detector with no filter: the rise of each stroke shows there first.
    Pass open;
    {
        Settings settings = listen;
        if (params.lowCut >= 0) settings.push_back({params.lowCut, 0.0f});
        if (params.highCut >= 0) settings.push_back({params.highCut, 1.0f});
        if (!renderPass(path, options, input, keyed, settings, preGain, open)) return 1;
    }
    // The drum's fingerprint, learned from the strokes of the whole track as the detector without
    // filters shows them, on the signal the plug-in describes them on. The preset carries it, and so
    // every render of hits does where a preset is written: they play what the preset plays.
    const std::vector<float> signal = detectorInput(input, preGain);
    StrokeModel model;
    size_t learnedFrom = 0;
    bool learned = false;
    if (params.match >= 0) {
        const std::vector<Stroke> all = findStrokes(open.level, rate);
        float loudest = 0.0f;
        for (const Stroke& s : all) loudest = std::max(loudest, s.level);
        std::vector<long long> onsets;
        for (const Stroke& s : all)
            if (s.onset >= 0 && s.level >= loudest * fromDb(-kLearnSpanDb)) onsets.push_back(s.onset);
        learned = learnFingerprint(signal, rate, onsets, model);
        learnedFrom = onsets.size();
    }
    const StrokeModel* presetModel = learned && options.has("chunk-out") ? &model : nullptr;

    // The track with the settings given: its hits, and its detector signal.
    Pass hitsPass, detectorPass;
    if (!renderPass(path, options, input, keyed, hitNote, preGain, hitsPass, presetModel) ||
        !renderPass(path, options, input, keyed, listen, preGain, detectorPass))
        return 1;
    // -inf dB at a level of 0.
    const double givenLevelDb = (*table)[params.level].toReal(probe->getParam(params.level), values.context);
    const float givenLevel = std::isfinite(givenLevelDb) ? static_cast<float>(fromDb(givenLevelDb)) : 0.0f;
    const double givenHoldMs = values.real(params.hold, probe->getParam(params.hold));
    if (hitsPass.latency > 0) std::printf("latency %d frames, compensated\n", hitsPass.latency);
    std::printf("Trigger Level %.1f dB, Hold time %.1f ms: ", givenLevelDb, givenHoldMs);
    printHits(hitsPass.hits, rate);

    const std::vector<Stroke> strokes = findStrokes(detectorPass.level, rate);
    std::vector<Stroke> under;
    for (const Stroke& s : strokes)
        if (s.level < givenLevel) under.push_back(s);
    std::stable_sort(under.begin(), under.end(), [](const Stroke& a, const Stroke& b) { return a.level > b.level; });
    if (under.size() > 10) under.resize(10);
    std::printf("loudest peaks below the level (not hits):\n      seconds     sample  level dB\n");
    for (const Stroke& s : under)
        std::printf("  %11.6f %10lld %9.1f\n", static_cast<double>(s.frame) / rate, s.frame, toDb(s.level));

    // The picture shows the track as analyzed with the settings given; the suggested level, where
    // there is one on the same detector.
    auto writePicture = [&](const Settings& suggestion, float suggestedLevel) {
        if (!options.has("png")) return true;
        PlotData plot;
        plot.input = &input.channels[0];
        plot.detector = &detectorPass.level;
        plot.rate = rate;
        plot.level = givenLevel;
        const bool sameFilters = std::none_of(suggestion.begin(), suggestion.end(), [&](const auto& s) {
            return s.index == params.lowCut || s.index == params.highCut;
        });
        plot.suggestedLevel = sameFilters ? suggestedLevel : 0.0f;
        for (const ReportedHit& h : hitsPass.hits) plot.hits.push_back({h.frame, h.endFrame, h.velocity});
        plot.from = from;
        plot.to = to;
        return writePlot(options.get("png"), plot, &error);
    };

    // The preset: the plug-in's own program chunk with what --set gave and what analyze suggests
    // set, and the drum's fingerprint where it was learned, so that the preset plays the hits the
    // suggestion's count says. False with the reason in error, or printed.
    auto writePreset = [&](const Settings& suggestion) {
        if (!options.has("chunk-out")) return true;
        auto plugin = openPlugin(path, options);
        if (!plugin) return false;
        if (!options.has("rate")) plugin->setSampleRate(static_cast<float>(input.sampleRate));
        if (!applySets(*plugin, options)) return false;
        for (const Setting& s : suggestion) plugin->setParam(s.index, s.value);
        if (learned && !loadFingerprint(*plugin, model)) return false;
        const std::vector<std::uint8_t> chunk = plugin->getChunk(true);
        const std::string& file = options.get("chunk-out");
        if (chunk.empty()) {
            std::fprintf(stderr, "plughost: the plug-in gave no program chunk to write to %s\n", file.c_str());
            return false;
        }
        if (!writeWholeFile(file, chunk, error)) return false;
        std::printf("preset written to %s (%zu bytes): the suggestion%s\n", file.c_str(), chunk.size(),
                    learned ? " and the drum's fingerprint" : "");
        return true;
    };
    auto presetFailed = [&] { return error.empty() ? 1 : usageError(error); };

    // The drum's body, from how its loudest strokes read through each high cut alone: no low cut is
    // tried above it, nor above half a high cut the user set.
    double lowCutLimit = std::numeric_limits<double>::infinity();
    if (params.lowCut >= 0 && !isGiven(params.lowCut) && params.highCut >= 0) {
        Settings settings = listen;
        settings.push_back({params.lowCut, 0.0f});
        settings.push_back({params.highCut, 1.0f});
        const std::vector<Stroke> loud = findStrokes(open.level, rate);
        std::vector<CutChange> changes;
        for (double hz : kHighCuts) {
            if (hz == 0 || loud.empty()) continue;
            Pass pass;
            settings.back() = values.setting(params.highCut, hz);
            if (!renderPass(path, options, input, keyed, settings, preGain, pass)) return 1;
            changes.push_back({hz, loudChangeDb(loud, pass.level, rate)});
        }
        if (!changes.empty()) lowCutLimit = bodyHz(changes);
    }
    if (params.lowCut >= 0 && !isGiven(params.lowCut) && isGiven(params.highCut)) {
        const double givenHigh = values.real(params.highCut, probe->getParam(params.highCut));
        if (std::isfinite(givenHigh)) lowCutLimit = std::min(lowCutLimit, 0.5 * givenHigh);
    }

    // Each detector filter setting through the plug-in's own output; the one whose strokes part
    // widest (around the level given, if one was) wins, by more than kSameGapDb.
    Suggestion best;
    std::vector<float> bestLevel;
    auto tryFilter = [&](const Settings& filters) -> bool {
        Settings settings = listen;
        settings.insert(settings.end(), filters.begin(), filters.end());
        Pass pass;
        if (!renderPass(path, options, input, keyed, settings, preGain, pass)) return false;
        const std::vector<Stroke> found = findStrokes(pass.level, rate);
        const LevelChoice choice = isGiven(params.level) ? measureLevel(found, givenLevel) : chooseLevel(found);
        if (choice.found && choice.hits > 0 && (!best.level.found || choice.gapDb > best.level.gapDb + kSameGapDb)) {
            best.level = choice;
            best.settings = filters;
            bestLevel = std::move(pass.level);
        }
        return true;
    };
    // The cuts in Hz a filter is tried at, 0 for off; -1 alone where it stays as it is.
    auto filterChoices = [&](int index, const double* hz, size_t count) {
        if (index < 0 || isGiven(index)) return std::vector<double>{-1.0};
        return std::vector<double>(hz, hz + count);
    };
    for (double lowHz : filterChoices(params.lowCut, kLowCuts, std::size(kLowCuts)))
        for (double highHz : filterChoices(params.highCut, kHighCuts, std::size(kHighCuts))) {
            if (lowHz > 0 && highHz > 0 && highHz < 2.0 * lowHz) continue;
            if (lowHz > lowCutLimit) continue;
            Settings filters;
            if (lowHz > 0) filters.push_back(values.setting(params.lowCut, lowHz));
            if (highHz > 0) filters.push_back(values.setting(params.highCut, highHz));
            if (!tryFilter(filters)) return 1;
        }
    if (!best.level.found) {
        std::printf(isGiven(params.level) ? "no suggestion: no peak of the detector reaches the level\n"
                                          : "no suggestion: the detector shows no peaks\n");
        if (!writePreset({})) return presetFailed();
        return writePicture({}, 0.0f) ? 0 : usageError(error);
    }

    // The strokes over the level that parts them from the bleed are the drum's: what analyze reads
    // every render against, their onsets where the detector without filters shows them rise. Each
    // hit on one of them is the drum's, any other false.
    std::vector<Stroke> bestStrokes = findStrokes(bestLevel, rate);
    for (Stroke& stroke : bestStrokes) stroke.onset = findOnset(open.level, stroke.frame, rate);
    const float reading = isGiven(params.level) ? givenLevel : best.level.level;
    const LevelChoice read = measureLevel(bestStrokes, reading);
    auto renderWith = [&](const Settings& settings, Pass& pass, const StrokeModel* fingerprint) {
        Settings withHits = settings;
        withHits.insert(withHits.end(), hitNote.begin(), hitNote.end());
        return renderPass(path, options, input, keyed, withHits, preGain, pass, fingerprint);
    };
    auto readHits = [&](const Pass& p) { return matchHits(p.hits, bestStrokes, reading, rate); };
    auto worth = [&](const HitMatch& m) { return m.matched - kExtraCost * m.extra; };
    const HitMatch asGiven = readHits(hitsPass);
    // "Retrigger" joins the settings (and its render replaces the pass) where its hits are worth more
    // against the reading than without, and not at the same delay after the hits each time (a burst
    // in the drum's decay): of the hits it adds, those on `strokes` (with "Match", the reading's
    // strokes that the fingerprint too takes for the drum's) are second strokes, however regular.
    // False where a render fails.
    auto addRetrigger = [&](Settings& settings, Pass& pass, auto read, const StrokeModel* fingerprint,
                            const std::vector<Stroke>* strokes) {
        if (params.retrigger < 0 || isGiven(params.retrigger)) return true;
        const Pass without = pass;
        Setting retrigger;
        for (double db : kRetriggerDb) {
            const Setting setting = values.setting(params.retrigger, db);
            Settings with = settings;
            with.push_back(setting);
            Pass tried;
            if (!renderWith(with, tried, fingerprint)) return false;
            std::vector<bool> onStroke;
            if (strokes) matchHits(tried.hits, *strokes, 0.0f, rate, &onStroke);
            if (worth(read(tried)) > worth(read(pass)) &&
                !firesOnDecay(without.hits, tried.hits, rate, strokes ? &onStroke : nullptr)) {
                pass = std::move(tried);
                retrigger = setting;
            }
        }
        if (retrigger.value > 0.0f) settings.push_back(retrigger);
        return true;
    };

    // The levels and holds to try, the one whose hits are worth most first: the level given, or the
    // reading's and those above it that part a ringing drum's hits better.
    std::vector<LevelHold> candidates;
    if (isGiven(params.level)) {
        candidates.push_back({givenLevel, chooseHold(bestLevel, givenLevel, bestStrokes, rate, reading), {}});
    } else {
        candidates = levelCandidates(bestLevel, bestStrokes, reading, rate);
        if (candidates.size() > kLevelsTried) candidates.resize(kLevelsTried);
    }
    // Each through the plug-in, with "Retrigger" where its hits fall on more of the strokes, less
    // kExtraCost for each extra hit, than without (addRetrigger). The first whose hits are no fewer
    // on the strokes and no more off them than with the settings given is the suggestion; where none
    // is, analyze keeps those.
    Settings chosen;
    Pass suggested = hitsPass;
    HitMatch first{-1, 0};
    bool improved = false;
    for (const LevelHold& candidate : candidates) {
        Settings settings = best.settings;
        if (!isGiven(params.level))
            settings.push_back(values.setting(params.level, roundTo(toDb(candidate.level), kLevelStepDb)));
        if (!isGiven(params.hold))
            settings.push_back(values.setting(params.hold, std::max(2.0, roundTo(candidate.hold / rate * 1000.0, kHoldStepMs))));
        Pass pass;
        if (!renderWith(settings, pass, presetModel) || !addRetrigger(settings, pass, readHits, presetModel, nullptr))
            return 1;
        const HitMatch m = readHits(pass);
        if (first.matched < 0) first = m;
        if (m.matched >= asGiven.matched && m.extra <= asGiven.extra) {
            chosen = settings;
            suggested = std::move(pass);
            improved = true;
            break;
        }
    }

    // With the drum's fingerprint analyze reads the strokes under the level too: those it takes for
    // the drum's, down to kMatchFloorDb under the loudest, join the strokes over the level, which
    // stay the drum's whatever it takes them for. "Match", with the look-ahead it needs, is tried at
    // the levels under those strokes (matchLevels; the level given, where one was), and suggested
    // where its hits fall on more of the strokes so read, and on no more others, than the hits of the
    // suggestion without it and of the settings given. Its hits need the fingerprint: a --set line
    // alone plays every hit "Match" would hold back, so it is suggested only with a preset to hold it.
    // The reading's strokes, a flam's main stroke with an onset of its own, as the fingerprint
    // describes them and the key gate judges them where the plug-in marks them; their onsets, and the
    // loudest's level.
    std::vector<Stroke> own = bestStrokes;
    separateOnsets(own, open.level, rate);
    std::vector<long long> ownOnsets;
    float ownLoudest = 0.0f;
    for (const Stroke& s : own) {
        ownOnsets.push_back(s.onset);
        ownLoudest = std::max(ownLoudest, s.level);
    }
    FingerprintReading fingerprint;
    const Setting matchSetting = !learned                ? Setting{}
                                 : isGiven(params.match) ? Setting{params.match, probe->getParam(params.match)}
                                                         : values.setting(params.match, kMatchPercent);
    // Set off, "Match" reads nothing.
    fingerprint.read = learned && params.lookahead >= 0 && matchSetting.value > 0.0f;
    if (fingerprint.read) {
        const double lookaheadMs = isGiven(params.lookahead)
                                       ? values.real(params.lookahead, probe->getParam(params.lookahead))
                                       : kMatchLookaheadMs;
        // Scored as with the look-ahead Match is suggested with, where the one given is off.
        const double judgedMs = lookaheadMs > 0.0 ? lookaheadMs : kMatchLookaheadMs;
        const std::vector<float> scores = fingerprintScores(signal, rate, ownOnsets, judgedMs, model);
        fingerprint.floor = static_cast<float>(ownLoudest * fromDb(-kMatchFloorDb));
        std::vector<bool> drum(own.size(), false);
        std::vector<float> underScores;
        for (size_t k = 0; k < own.size(); ++k) {
            const Stroke& stroke = own[k];
            drum[k] = scores[k] >= matchSetting.value;
            if (stroke.level >= reading) {
                fingerprint.strokes.push_back(stroke);
            } else if (stroke.level >= fingerprint.floor) {
                underScores.push_back(scores[k]);
                if (drum[k]) fingerprint.strokes.push_back(stroke);
            }
        }
        fingerprint.under = static_cast<int>(underScores.size());
        fingerprint.unsure = unsureScores(underScores, matchSetting.value);
        fingerprint.parts = fingerprint.unsure <= kUnsureShare * static_cast<double>(fingerprint.under);
        fingerprint.taken = static_cast<int>(fingerprint.strokes.size()) - read.hits;
        std::vector<Stroke> heldBack;  // the strokes under the level that "Match" holds back
        for (size_t k = 0; k < own.size(); ++k)
            if (own[k].level < reading && !drum[k]) heldBack.push_back(own[k]);
        // Its hits are read as their notes go out after a look-ahead of kMatchLookaheadMs.
        auto readDrum = [&](const Pass& p) {
            return matchHits(p.hits, fingerprint.strokes, 0.0f, rate, nullptr, kNoteRiseMs);
        };
        fingerprint.without = readDrum(suggested);
        const HitMatch given = readDrum(hitsPass);
        // Without the look-ahead there is nothing to try; where the fingerprint does not part the
        // strokes, nothing to trust.
        const bool off = !(lookaheadMs > 0.0) || !fingerprint.parts;
        const std::vector<float> levels = off ? std::vector<float>{}
                                          : isGiven(params.level) ? std::vector<float>{givenLevel}
                                                                  : matchLevels(own, drum, reading, fingerprint.floor);
        // The highest first: of levels whose hits are worth as much, the one that leans on "Match" least.
        for (auto at = levels.rbegin(); at != levels.rend(); ++at) {
            Settings settings = best.settings;
            if (!isGiven(params.level))
                settings.push_back(values.setting(params.level, roundTo(toDb(*at), kLevelStepDb)));
            if (!isGiven(params.hold)) {
                const double hold = chooseHold(bestLevel, *at, fingerprint.strokes, rate, 0.0f, &heldBack);
                settings.push_back(values.setting(params.hold, std::max(2.0, roundTo(hold / rate * 1000.0, kHoldStepMs))));
            }
            if (!isGiven(params.lookahead)) settings.push_back(values.setting(params.lookahead, kMatchLookaheadMs));
            if (!isGiven(params.match)) settings.push_back(matchSetting);
            Pass pass;
            if (!renderWith(settings, pass, &model) ||
                !addRetrigger(settings, pass, readDrum, &model, &fingerprint.strokes))
                return 1;
            const HitMatch m = readDrum(pass);
            if (fingerprint.tried.matched < 0 || worth(m) > worth(fingerprint.tried)) fingerprint.tried = m;
            // Hits the reading cannot place (a flam's main stroke within its grace note's, a stroke
            // its fingerprint scored under the share at the reading's own onsets) may be none of
            // them false: up to kUnplacedShare of the hits count for nothing.
            const int unplaced = static_cast<int>(std::ceil(kUnplacedShare * m.matched));
            const bool better = m.matched > fingerprint.without.matched &&
                                m.extra <= fingerprint.without.extra + unplaced && m.matched >= given.matched &&
                                m.extra <= given.extra + unplaced;
            if (better && (fingerprint.settings.empty() || worth(m) > worth(fingerprint.chosen))) {
                fingerprint.settings = settings;
                fingerprint.chosen = m;
                fingerprint.pass = std::move(pass);
            }
        }
        if (!fingerprint.settings.empty()) fingerprint.tried = fingerprint.chosen;
        fingerprint.shareText = fingerprint.matchText = values.shown(matchSetting);
        if (!isGiven(params.lookahead))
            fingerprint.matchText += " and " + values.shown(values.setting(params.lookahead, kMatchLookaheadMs));
    }

    std::printf("read against the %d strokes over %.1f dB on that detector: the settings given hit %d of them and %d "
                "others",
                read.hits, toDb(reading), asGiven.matched, asGiven.extra);
    if (first.matched >= 0) std::printf(", the best suggestion tried %d and %d", first.matched, first.extra);
    std::printf("\n");
    if (params.match >= 0 && !learned)
        std::printf("no fingerprint of the drum: fewer than %zu of the %zu strokes it learns from could be described\n",
                    StrokeLearner::kFewest, learnedFrom);
    if (learned) {
        std::printf("the drum's fingerprint, learned from %zu strokes", learnedFrom);
        if (fingerprint.read)
            std::printf(", takes %d of the %d strokes under the level down to %.1f dB for the drum's", fingerprint.taken,
                        fingerprint.under, toDb(fingerprint.floor));
        if (fingerprint.read && !fingerprint.parts)
            std::printf(", but scores %d of them within %.0f points of %s: it does not part them from the bleed",
                        fingerprint.unsure, 100.0 * kUnsureScore, fingerprint.shareText.c_str());
        if (fingerprint.tried.matched >= 0)
            std::printf(": of the %zu strokes so read, with %s the best tried hits %d and %d others, without it %d and %d",
                        fingerprint.strokes.size(), fingerprint.matchText.c_str(), fingerprint.tried.matched,
                        fingerprint.tried.extra, fingerprint.without.matched, fingerprint.without.extra);
        std::printf("\n");
    }
    if (!fingerprint.settings.empty()) {
        if (presetModel) {
            chosen = fingerprint.settings;
            suggested = std::move(fingerprint.pass);
            improved = true;
        } else {
            std::printf("with %s the suggestion finds more of them with no more others; it needs the fingerprint, "
                        "which --chunk-out FILE writes into a preset with it\n",
                        fingerprint.matchText.c_str());
        }
    }
    // With the key analyze reads the strokes under the level by what the other microphones show at
    // the same moment: each judged with the engine's key gate as "Key Margin" judges a hit, on the
    // signals the plug-in judges it on, with the look-ahead the margin is tried with. The margin lies
    // in the widest gap between the strokes' excesses over the key, or at kKeyMarginDb where none is
    // wide enough (chooseKeyMargin); the strokes under the level it takes, down to kMatchFloorDb under
    // the loudest, join the strokes over the level, which stay the drum's whatever the key shows.
    // Where more than kUnsureKeyShare of the strokes under the level lie near the margin, the key
    // does not part them and nothing is tried. Otherwise the margin is tried with the suggestion so
    // far (and without its "Match", where it has one) at its level and at the levels under the
    // strokes the key takes (matchLevels), and suggested where its hits fall on more of the strokes
    // so read with no more others (or on as many with fewer others) than the suggestion without it
    // and the settings given.
    KeyReading keyReading;
    const bool keyTried = keyed && params.keyMargin >= 0 && params.lookahead >= 0 && !isGiven(params.keyMargin);
    if (keyTried)
        keyReading.lookaheadMs = isGiven(params.lookahead)
                                     ? values.real(params.lookahead, probe->getParam(params.lookahead))
                                     : kMatchLookaheadMs;
    // The margin judges a stroke over the look-ahead: without one there is nothing to try.
    if (keyTried && keyReading.lookaheadMs > 0.0) {
        const double lookaheadMs = keyReading.lookaheadMs;
        keyReading.floor = static_cast<float>(ownLoudest * fromDb(-kMatchFloorDb));
        const std::vector<float> excess =
            keyExcessDb(signal, keySignal(key, preGain, input.frames()), rate, ownOnsets, lookaheadMs);
        std::vector<float> read, under;
        for (size_t k = 0; k < own.size(); ++k) {
            if (own[k].level < keyReading.floor) continue;
            read.push_back(excess[k]);
            if (own[k].level < reading) under.push_back(excess[k]);
        }
        keyReading.marginDb = chooseKeyMargin(read);
        keyReading.under = static_cast<int>(under.size());
        keyReading.read = !read.empty();
        if (keyReading.read) {
            keyReading.unsure = unsureExcesses(under, keyReading.marginDb);
            keyReading.parts = keyReading.unsure <= kUnsureKeyShare * static_cast<double>(keyReading.under);
        }
        // A stroke the gate could not judge passes, as in the processing.
        std::vector<bool> taken(own.size(), false);
        std::vector<Stroke> refused;  // the strokes under the level that the key holds back
        for (size_t k = 0; k < own.size(); ++k) {
            taken[k] = keyReading.read && !(excess[k] < keyReading.marginDb);
            if (own[k].level >= reading) {
                keyReading.strokes.push_back(own[k]);
            } else if (own[k].level >= keyReading.floor && taken[k]) {
                keyReading.strokes.push_back(own[k]);
                ++keyReading.taken;
            } else {
                refused.push_back(own[k]);
            }
        }
        auto readKey = [&](const Pass& p) {
            return matchHits(p.hits, keyReading.strokes, 0.0f, rate, nullptr, kNoteRiseMs);
        };
        keyReading.without = readKey(suggested);
        const HitMatch given = readKey(hitsPass);
        // The suggestion so far, without the settings the margin is tried with anew.
        Settings base;
        for (const Setting& s : improved ? chosen : best.settings)
            if (s.index != params.level && s.index != params.hold && s.index != params.retrigger &&
                s.index != params.lookahead)
                base.push_back(s);
        std::vector<Settings> bases = {base};
        if (std::any_of(base.begin(), base.end(), [&](const Setting& s) { return s.index == params.match; })) {
            Settings alone;
            for (const Setting& s : base)
                if (s.index != params.match) alone.push_back(s);
            bases.push_back(alone);
        }
        std::vector<float> levels;
        if (keyReading.read && keyReading.parts) {
            if (isGiven(params.level)) {
                levels = {givenLevel};
            } else {
                levels = matchLevels(own, taken, reading, keyReading.floor);
                const float suggestedLevel = static_cast<float>(fromDb(
                    (*table)[params.level].toReal(
                        [&] {
                            for (const Setting& s : improved ? chosen : best.settings)
                                if (s.index == params.level) return s.value;
                            return probe->getParam(params.level);
                        }(),
                        values.context)));
                levels.push_back(suggestedLevel);
                std::sort(levels.begin(), levels.end());
            }
        }
        const Setting margin = keyReading.read ? values.setting(params.keyMargin, keyReading.marginDb) : Setting{};
        // The highest first: of levels whose hits are worth as much, the one that leans on the key least.
        for (const Settings& from : bases)
            for (auto at = levels.rbegin(); at != levels.rend(); ++at) {
                Settings settings = from;
                if (!isGiven(params.level))
                    settings.push_back(values.setting(params.level, roundTo(toDb(*at), kLevelStepDb)));
                if (!isGiven(params.hold)) {
                    const double hold = chooseHold(bestLevel, *at, keyReading.strokes, rate, 0.0f, &refused);
                    settings.push_back(values.setting(params.hold, std::max(2.0, roundTo(hold / rate * 1000.0, kHoldStepMs))));
                }
                if (!isGiven(params.lookahead)) settings.push_back(values.setting(params.lookahead, kMatchLookaheadMs));
                settings.push_back(margin);
                Pass pass;
                if (!renderWith(settings, pass, presetModel) ||
                    !addRetrigger(settings, pass, readKey, presetModel, &keyReading.strokes))
                    return 1;
                const HitMatch m = readKey(pass);
                if (keyReading.tried.matched < 0 || worth(m) > worth(keyReading.tried)) keyReading.tried = m;
                // As with "Match", up to kUnplacedShare of the hits may lie off the reading's strokes.
                const int unplaced = static_cast<int>(std::ceil(kUnplacedShare * m.matched));
                const bool better =
                    ((m.matched > keyReading.without.matched && m.extra <= keyReading.without.extra + unplaced) ||
                     (m.matched >= keyReading.without.matched && m.extra < keyReading.without.extra)) &&
                    m.matched >= given.matched && m.extra <= given.extra + unplaced;
                if (better && (keyReading.settings.empty() || worth(m) > worth(keyReading.chosen))) {
                    keyReading.settings = settings;
                    keyReading.chosen = m;
                    keyReading.pass = std::move(pass);
                }
            }
        if (!keyReading.settings.empty()) keyReading.tried = keyReading.chosen;
        if (keyReading.read) {
            keyReading.marginText = values.shown(margin);
            if (!isGiven(params.lookahead))
                keyReading.marginText += " and " + values.shown(values.setting(params.lookahead, kMatchLookaheadMs));
        }
    }
    if (keyed) {
        std::printf("the key, each stroke judged as \"Key Margin\" judges a hit");
        if (params.keyMargin < 0 || params.lookahead < 0)
            std::printf(": the plug-in has no \"Key Margin\" and \"Lookahead\" to suggest");
        else if (isGiven(params.keyMargin))
            std::printf(": \"Key Margin\" stays as given");
        else if (!(keyReading.lookaheadMs > 0.0))
            std::printf(": it needs the look-ahead, which --set turned off");
        else if (!keyReading.read)
            std::printf(": there are no strokes under the level to read");
        else
            std::printf(", at %s takes %d of the %d strokes under the level down to %.1f dB for the drum's",
                        values.shown(values.setting(params.keyMargin, keyReading.marginDb)).c_str(), keyReading.taken,
                        keyReading.under, toDb(keyReading.floor));
        if (keyReading.read && !keyReading.parts)
            std::printf(", but puts %d of them within %.1f dB of the margin: it does not part them from the bleed",
                        keyReading.unsure, kUnsureKeyDb);
        if (keyReading.tried.matched >= 0)
            std::printf(": of the %zu strokes so read, with %s the best tried hits %d and %d others, without it %d and %d",
                        keyReading.strokes.size(), keyReading.marginText.c_str(), keyReading.tried.matched,
                        keyReading.tried.extra, keyReading.without.matched, keyReading.without.extra);
        std::printf("\n");
    }
    if (!keyReading.settings.empty()) {
        chosen = keyReading.settings;
        suggested = std::move(keyReading.pass);
        improved = true;
        std::printf("with the key the suggestion finds more of them with no more others (or as many with fewer); "
                    "its hits need the key: render it with --key FILE\n");
    }
    if (!improved) std::printf("no suggestion tried hits as many of them with as few others: it keeps the settings given\n");
    best.settings = chosen;
    const float level = static_cast<float>(fromDb((*table)[params.level].toReal(
        [&] {
            for (const Setting& s : best.settings)
                if (s.index == params.level) return s.value;
            return probe->getParam(params.level);
        }(),
        values.context)));
    const LevelChoice gap = measureLevel(bestStrokes, level);

    // A CLAP plug-in learns its rate when it is activated: its displays of Hz and ms follow the
    // track's rate from then on.
    probe->resume();
    std::printf("suggested:");
    for (const Setting& s : best.settings) {
        probe->setParam(s.index, s.value);
        std::printf(" %s %s,", probe->paramName(s.index).c_str(), probe->paramText(s.index).c_str());
    }
    if (best.settings.empty()) std::printf(" what --set gave, nothing more;");
    std::printf(" %zu hits with it; ", suggested.hits.size());
    if (best.settings.empty()) {
        std::printf("nothing it tried does better\n");
    } else {
        if (gap.above > 0) std::printf("the softest %.1f dB over the level, ", toDb(gap.above) - toDb(level));
        if (gap.below > 0)
            std::printf("the loudest peak below it %.1f dB under\n", toDb(level) - toDb(gap.below));
        else
            std::printf("no peak below it\n");
    }
    // The suggestion in both forms render takes, each a line of its own: in the units people read,
    // then in 0..1 values, as hosts and scripts that know no units set them.
    std::string unitsLine, plainLine;
    auto add = [](std::string& line, const std::string& option) { line += (line.empty() ? "" : " ") + option; };
    for (size_t i = 0; i < given.size(); ++i) {
        add(unitsLine, setOption(*probe, given[i], givenText[i]));
        add(plainLine, setOption(*probe, given[i], givenPlain[i]));
    }
    for (const Setting& s : best.settings) {
        const std::string plain = plainValueText(s.value);
        add(unitsLine, setOption(*probe, s.index, std::isnan(s.real) ? plain : realValueText(*table, s.index, s.real)));
        add(plainLine, setOption(*probe, s.index, plain));
    }
    if (!unitsLine.empty()) std::printf("%s\n%s\n", unitsLine.c_str(), plainLine.c_str());
    if (!writePreset(best.settings)) return presetFailed();
    if (!writePicture(best.settings, level)) return usageError(error);
    return 0;
}

}  // namespace plughost
