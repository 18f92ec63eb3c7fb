// plughost analyze on a small track of known hits and bleed: the hits it prints, a suggestion that
// renders to the hits and none of the bleed, what --set gave kept in it, its errors, and the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "core/ParamInput.h"
#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SnareTrack.h"
#include "tools/plughost/AnalyzePlot.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/MidiFile.h"
#include "trigger/engine/TriggerParams.h"

namespace {

constexpr double kRate = 48000.0;
constexpr float kDefaultLevel = 0.15f;  // "Trigger Level" at its default

// Bursts of a square wave at a steady level: a mono input reaches the detector unchanged, so it
// reads that level from the burst's first sample to its last. The hits are low and loud, the bleed
// high, shorter and above the default level.
struct Burst {
    int start, length, halfPeriod;
    float level;
};
const std::vector<Burst> kHits = {
    {9600, 2400, 400, 0.9f}, {33600, 2400, 400, 0.6f}, {57600, 2400, 400, 0.75f}, {81600, 2400, 400, 0.7f}};
const std::vector<Burst> kBleed = {{21600, 960, 12, 0.25f}, {45600, 960, 12, 0.2f}, {69600, 960, 12, 0.22f}};

std::string writeTrack(const ScratchFolder& folder) {
    plughost::Audio in;
    in.sampleRate = kRate;
    in.channels.assign(1, std::vector<float>(100000, 0.0f));
    for (const auto* bursts : {&kHits, &kBleed})
        for (const Burst& b : *bursts)
            for (int k = 0; k < b.length; ++k) in.channels[0][b.start + k] = (k / b.halfPeriod) % 2 ? -b.level : b.level;
    std::string error;
    const std::string path = folder.file("track.wav");
    EXPECT_TRUE(plughost::writeFloatWav(path, in, &error)) << error;
    return path;
}

std::string analyze(const std::string& track, const std::string& more = "") {
    return std::string("analyze ") + DRUMLET2_PATH + " --in '" + track + "' " + more;
}

std::string suggestionLine(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("--set", 0) == 0) return line;
    return "";
}

// The rows of the table of hits: seconds, sample, velocity.
std::vector<std::vector<double>> hitRows(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    std::vector<std::vector<double>> rows;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.find("hits:") != std::string::npos) {
            inTable = true;
            std::getline(lines, line);  // the heading
            continue;
        }
        std::istringstream fields(line);
        double seconds = 0, sample = 0, velocity = 0;
        if (!inTable || !(fields >> seconds >> sample >> velocity)) {
            inTable = false;
            continue;
        }
        rows.push_back({seconds, sample, velocity});
    }
    return rows;
}

// The note-on times of a render of the track with a suggestion line, in seconds.
std::vector<double> renderedHits(const ScratchFolder& folder, const std::string& track, const std::string& line) {
    const std::string mid = folder.file("hits.mid");
    const PlughostResult render = runPlughost(std::string("render ") + DRUMLET2_PATH + " --in '" + track + "' --out '" +
                                              folder.file("out.wav") + "' --set 'Hit Note=0.2890625' " + line +
                                              " --hits-out '" + mid + "'");
    EXPECT_EQ(render.status, 0) << render.output;
    std::ifstream file(mid, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    std::vector<plughost::TimedMidi> notes;
    EXPECT_TRUE(plughost::readMidiFile(bytes, notes, &error)) << error;
    std::vector<double> onsets;
    for (const plughost::TimedMidi& n : notes)
        if (n.bytes[0] == 0x90 && n.bytes[2] > 0) onsets.push_back(n.seconds);
    return onsets;
}

// The suggestion as the displays read it: what follows "suggested:" up to the count of hits.
std::string suggestedText(const std::string& output) {
    const size_t at = output.find("suggested:");
    const size_t end = output.find(" hits with it", at);
    if (at == std::string::npos || end == std::string::npos) return "";
    std::string text = output.substr(at, end - at);
    return text.substr(0, text.find_last_of(',') == std::string::npos ? text.size() : text.find_last_of(','));
}

// A new user's first kick track: kicks of a low drum that rings on (55 Hz beating with 63 Hz, decaying
// over 80 ms, so that its crests swell again after each beat) twice a second, with the snare's backbeat
// and the hi-hat's eighths bleeding in under the default level.
constexpr double kKickStart = 0.25, kKickApart = 0.5;
constexpr int kKicks = 12;
std::string writeKickTrack(const ScratchFolder& folder, double rate, const std::string& name) {
    const double pi = 3.141592653589793;
    plughost::Audio in;
    in.sampleRate = rate;
    const auto frames = static_cast<size_t>(rate * (kKickStart + kKicks * kKickApart + 0.5));
    in.channels.assign(1, std::vector<float>(frames, 0.0f));
    auto add = [&](double at, double seconds, auto wave) {
        const auto from = static_cast<size_t>(std::lround(at * rate));
        for (size_t k = 0; k < static_cast<size_t>(seconds * rate) && from + k < frames; ++k)
            in.channels[0][from + k] += static_cast<float>(wave(static_cast<double>(k) / rate));
    };
    std::uint32_t noise = 12345;
    auto white = [&] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
    };
    for (int i = 0; i < kKicks; ++i) {
        const double at = kKickStart + i * kKickApart;
        add(at, 0.45, [&](double t) {
            return (0.6 * std::sin(2 * pi * 55 * t) + 0.3 * std::sin(2 * pi * 63 * t)) * std::exp(-t / 0.08);
        });
        add(at + 0.25, 0.2, [&](double t) { return 0.1 * std::sin(2 * pi * 190 * t) * std::exp(-t / 0.05) + 0.03 * white() * std::exp(-t / 0.04); });
        for (double hat : {0.125, 0.375})
            add(at + hat, 0.06, [&](double t) { return 0.07 * white() * std::exp(-t / 0.012); });
    }
    std::string error;
    const std::string path = folder.file(name);
    EXPECT_TRUE(plughost::writeFloatWav(path, in, &error)) << error;
    return path;
}

int velocityOf(float level, float threshold) {
    return 1 + static_cast<int>(std::lround(126.0f * (level - threshold) / (1.000001f - threshold)));
}

}  // namespace

TEST(Analyze, PrintsTheHitsAndSuggestsSettingsThatRenderToTheHitsAlone) {
    ScratchFolder folder;
    const std::string track = writeTrack(folder);
    const PlughostResult result = runPlughost(analyze(track));
    ASSERT_EQ(result.status, 0) << result.output;

    // At the defaults every burst is a hit, each at its first sample, with the velocity of its level.
    const auto rows = hitRows(result.output);
    ASSERT_EQ(rows.size(), kHits.size() + kBleed.size()) << result.output;
    std::vector<Burst> all = kHits;
    all.insert(all.end(), kBleed.begin(), kBleed.end());
    std::sort(all.begin(), all.end(), [](const Burst& a, const Burst& b) { return a.start < b.start; });
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][1], all[i].start);
        EXPECT_NEAR(rows[i][0], all[i].start / kRate, 1e-6);
        EXPECT_EQ(rows[i][2], velocityOf(all[i].level, kDefaultLevel));
    }

    // The suggestion, rendered: a note at each hit, none for the bleed.
    const std::string line = suggestionLine(result.output);
    ASSERT_NE(line.find("\"Trigger Level="), std::string::npos) << result.output;
    ASSERT_NE(line.find("\"Hold time="), std::string::npos) << line;
    const std::string mid = folder.file("hits.mid");
    const PlughostResult render = runPlughost(std::string("render ") + DRUMLET2_PATH + " --in '" + track + "' --out '" +
                                              folder.file("out.wav") + "' --set 'Hit Note=0.2890625' " + line +
                                              " --hits-out '" + mid + "'");
    ASSERT_EQ(render.status, 0) << render.output;
    std::ifstream file(mid, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    std::vector<plughost::TimedMidi> notes;
    ASSERT_TRUE(plughost::readMidiFile(bytes, notes, &error)) << error;
    std::vector<double> onsets;
    for (const plughost::TimedMidi& n : notes)
        if (n.bytes[0] == 0x90 && n.bytes[2] > 0) onsets.push_back(n.seconds);
    ASSERT_EQ(onsets.size(), kHits.size()) << line;
    // Behind the suggested high cut the detector rises smoothly: each note goes out once the 5 ms of
    // the rise after the crossing that its velocity is taken from have passed.
    for (size_t i = 0; i < kHits.size(); ++i) EXPECT_NEAR(onsets[i], kHits[i].start / kRate + 0.005, 0.003) << line;
    // analyze says how many hits its suggestion finds.
    EXPECT_NE(result.output.find(" " + std::to_string(kHits.size()) + " hits with it;"), std::string::npos) << result.output;
}

// What --set gave stays in the line as given, first, and is not suggested anew; the rest is.
TEST(Analyze, KeepsWhatWasSetAndSuggestsTheRest) {
    ScratchFolder folder;
    const std::string track = writeTrack(folder);
    const PlughostResult result =
        runPlughost(analyze(track, "--set 'Trigger Level=0.3' --set 'highcut freq=1' --set Lookahead=0.5"));
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string line = suggestionLine(result.output);
    EXPECT_EQ(line.rfind("--set \"Trigger Level=0.3\" --set \"HighCut Freq=1\" --set \"Lookahead=0.5\" ", 0), 0u) << line;
    for (const char* name : {"\"Trigger Level=", "\"HighCut Freq=", "\"Lookahead="})
        EXPECT_EQ(line.find(name), line.rfind(name)) << name << " twice in " << line;
    EXPECT_NE(line.find("\"Hold time="), std::string::npos) << line;
    // The level given finds the hits and none of the bleed, and the hits are reported with it.
    EXPECT_EQ(hitRows(result.output).size(), kHits.size()) << result.output;
}

// Silence has no hits and nothing to part: no suggestion, and still the picture.
TEST(Analyze, SilenceGetsNoSuggestion) {
    ScratchFolder folder;
    plughost::Audio in;
    in.sampleRate = kRate;
    in.channels.assign(2, std::vector<float>(24000, 0.0f));
    std::string error;
    ASSERT_TRUE(plughost::writeFloatWav(folder.file("silence.wav"), in, &error)) << error;
    const PlughostResult result =
        runPlughost(analyze(folder.file("silence.wav"), "--png '" + folder.file("plot.png") + "'"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("0 hits:"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("no suggestion"), std::string::npos) << result.output;
    EXPECT_EQ(suggestionLine(result.output), "");
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(folder.file("plot.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, plughost::kPlotWidth);
    stbi_image_free(pixels);
}

TEST(Analyze, RefusesWhatItCannotAnalyze) {
    ScratchFolder folder;
    const std::string track = writeTrack(folder);
    struct Case {
        std::string arguments, message;
    };
    const std::vector<Case> cases = {
        {std::string("analyze ") + DRUMLET2_PATH, "needs --in"},
        {analyze(folder.file("missing.wav")), "missing.wav"},
        {analyze(track, "--from 0.5"), "--from and --to go with --png"},
        {analyze(track, "--png '" + folder.file("p.png") + "' --from 3"), "--from must be"},
        {analyze(track, "--png '" + folder.file("p.png") + "' --from 1 --to 0.5"), "--to must be"},
        {analyze(track, "--png '" + folder.file("p.png") + "' --to 2.5"), "--to must be"},
        {analyze(track, "--set 'Trigger Level=2'"), "from 0 to 1"},
        {analyze(track, "--seconds 3"), "unknown option --seconds"},
        {std::string("analyze ") + DELAY_TEST_PLUGIN_PATH + " --in '" + track + "'", "\"Filter Listen\""},
    };
    for (const Case& c : cases) {
        const PlughostResult result = runPlughost(c.arguments);
        EXPECT_NE(result.status, 0) << c.arguments;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n" << result.output;
        EXPECT_EQ(result.output.find("--set \""), std::string::npos) << result.output;
    }
}

// The picture: its size, the level as a line across the detector, and a mark at each hit shown.
TEST(Analyze, DrawsTheLevelAndTheHitsOfTheStretchAsked) {
    ScratchFolder folder;
    const std::string track = writeTrack(folder);
    const std::string png = folder.file("plot.png");
    const double from = 0.5, to = 1.0;  // the second hit (0.7 s) and bleed under the level (0.95 s)
    std::ostringstream range;
    range << "--set 'Trigger Level=0.3' --png '" << png << "' --from " << from << " --to " << to;
    const PlughostResult result = runPlughost(analyze(track, range.str()));
    ASSERT_EQ(result.status, 0) << result.output;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, plughost::kPlotWidth);
    EXPECT_EQ(height, plughost::kPlotHeight);
    auto rgb = [&](int x, int y) {
        const unsigned char* p = pixels + 3 * (static_cast<size_t>(y) * width + x);
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    constexpr int kLevelColour = 0xD72828, kHitColour = 0xF08C14;
    // The level as the plug-in shows it, to a tenth of a dB: its row or the next.
    int levelColumns = 0, hitColumns = 0;
    for (int row : {plughost::plotRowOf(0.3f), plughost::plotRowOf(0.3f) + 1}) {
        int columns = 0;
        for (int x = plughost::kPlotLeft; x < plughost::kPlotRight; ++x) columns += rgb(x, row) == kLevelColour;
        levelColumns = std::max(levelColumns, columns);
    }
    for (int x = plughost::kPlotLeft; x < plughost::kPlotRight; ++x)
        hitColumns += rgb(x, (plughost::kInputTop + plughost::kInputBottom) / 2 + 30) == kHitColour;
    EXPECT_GT(levelColumns, (plughost::kPlotRight - plughost::kPlotLeft) * 3 / 4);
    // One hit lies in the stretch: the column of its first sample, and only that one.
    const int hitColumn = plughost::plotColumnOf(kHits[1].start, kRate, from, to);
    EXPECT_EQ(rgb(hitColumn, (plughost::kInputTop + plughost::kInputBottom) / 2 + 30), kHitColour);
    EXPECT_EQ(hitColumns, 1);
    stbi_image_free(pixels);
}

// On a new user's first kick track the defaults find every kick and nothing else: the suggestion
// finds as much, and no more, also where the kick rings on for longer than a short hold (the ring is
// no new hit), and says how many hits a render of it plays.
TEST(Analyze, OnAKickWithBleedTheSuggestionFindsTheKicksAndNothingElse) {
    ScratchFolder folder;
    const std::string track = writeKickTrack(folder, kRate, "kick.wav");
    const PlughostResult result = runPlughost(analyze(track));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(hitRows(result.output).size(), static_cast<size_t>(kKicks)) << result.output;  // the defaults
    const std::vector<double> onsets = renderedHits(folder, track, suggestionLine(result.output));
    ASSERT_EQ(onsets.size(), static_cast<size_t>(kKicks)) << result.output;
    // Each note goes out once the 5 ms of the kick's rise after its crossing are known.
    for (int i = 0; i < kKicks; ++i) EXPECT_NEAR(onsets[i], kKickStart + i * kKickApart + 0.005, 0.003) << result.output;
    EXPECT_NE(result.output.find(" " + std::to_string(kKicks) + " hits with it;"), std::string::npos) << result.output;
}

// The same performance at 44.1 and 48 kHz gets the same suggestion, as the displays read it.
TEST(Analyze, TheSamePerformanceAtAnotherRateGetsTheSameSuggestion) {
    ScratchFolder folder;
    const PlughostResult at48 = runPlughost(analyze(writeKickTrack(folder, 48000.0, "kick48.wav")));
    const PlughostResult at44 = runPlughost(analyze(writeKickTrack(folder, 44100.0, "kick44.wav")));
    ASSERT_EQ(at48.status, 0) << at48.output;
    ASSERT_EQ(at44.status, 0) << at44.output;
    EXPECT_NE(suggestedText(at48.output), "") << at48.output;
    EXPECT_EQ(suggestedText(at44.output), suggestedText(at48.output)) << at44.output << at48.output;
}

// A low cut is never suggested above half a high cut the user set.
TEST(Analyze, NoLowCutAboveAHighCutGiven) {
    ScratchFolder folder;
    const std::string track = writeTrack(folder);
    const PlughostResult result = runPlughost(analyze(track, "--set 'HighCut Freq=0.117'"));  // 330 Hz at 48 kHz
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string text = suggestedText(result.output);
    const size_t at = text.find("LowCut Freq ");
    if (at != std::string::npos) {
        double hz = std::atof(text.c_str() + at + 12);
        if (text.compare(text.find(' ', at + 12) + 1, 3, "kHz") == 0) hz *= 1000.0;
        EXPECT_LE(hz, 165.0) << text;
    }
}


namespace {

// Every line that starts with --set.
std::vector<std::string> suggestionLines(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> found;
    while (std::getline(lines, line))
        if (line.rfind("--set", 0) == 0) found.push_back(line);
    return found;
}

// The `--set "NAME=VALUE"` of a line, in order.
std::vector<std::pair<std::string, std::string>> settingsOf(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> settings;
    for (size_t at = line.find("--set \""); at != std::string::npos; at = line.find("--set \"", at)) {
        const size_t begin = at + 7, end = line.find('"', begin), equals = line.rfind('=', end);
        if (end == std::string::npos || equals == std::string::npos || equals < begin) break;
        settings.push_back({line.substr(begin, equals - begin), line.substr(equals + 1, end - equals - 1)});
        at = end;
    }
    return settings;
}

}  // namespace

// The suggestion comes in two lines, the units people read first and then 0..1 values, each ready to
// paste: the same parameters in the same order, what --set gave as it was written and as the 0..1
// value it gave, each 0..1 value the table's own for the real value beside it at the track's rate,
// and both render the same hit notes, as many as analyze says.
TEST(Analyze, TheSuggestionInUnitsAndIn01ValuesRendersTheSameHits) {
    ScratchFolder folder;
    struct Case {
        std::string track, given;
        double rate;
    };
    const std::vector<Case> cases = {
        {writeKickTrack(folder, 44100.0, "kick44.wav"), "", 44100.0},
        {writeTrack(folder), "--set 'Lookahead=5 ms' --set 'Dry Level=off'", kRate},
        {writeTrack(folder), "--set 'Trigger Level=-10.5 dB' --set 'HighCut Freq=330 Hz'", kRate},
    };
    const core::ParamTable& table = triggerParamTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track + " " + c.given);
        const PlughostResult result = runPlughost(analyze(c.track, c.given));
        ASSERT_EQ(result.status, 0) << result.output;
        const std::vector<std::string> lines = suggestionLines(result.output);
        ASSERT_EQ(lines.size(), 2u) << result.output;
        const auto units = settingsOf(lines[0]), plain = settingsOf(lines[1]);
        ASSERT_EQ(units.size(), plain.size()) << lines[0] << "\n" << lines[1];
        ASSERT_GE(units.size(), 2u) << lines[0];
        core::ParamContext context;
        context.sampleRate = c.rate;
        for (size_t i = 0; i < units.size(); ++i) {
            SCOPED_TRACE(units[i].first + "=" + units[i].second + " and " + plain[i].second);
            EXPECT_EQ(units[i].first, plain[i].first);
            const int index = table.find(units[i].first.c_str());
            ASSERT_GE(index, 0);
            // Each suggested value in units is in the parameter's own unit, not 0..1.
            const bool given = c.given.find("'" + units[i].first + "=") != std::string::npos;
            if (given) {
                EXPECT_NE(c.given.find(units[i].first + "=" + units[i].second + "'"), std::string::npos);
            } else {
                EXPECT_NE(units[i].second.find(core::unitSymbol(table[index].unit)), std::string::npos);
            }
            const core::ParamInput read = core::readParamInput(table, index, units[i].second.c_str(), context);
            ASSERT_EQ(read.result, core::ParamInput::Result::value);
            char* end = nullptr;
            const float value = std::strtof(plain[i].second.c_str(), &end);
            ASSERT_EQ(*end, '\0');
            EXPECT_EQ(value, read.value);
        }
        const std::vector<double> inUnits = renderedHits(folder, c.track, lines[0]);
        const std::vector<double> in01 = renderedHits(folder, c.track, lines[1]);
        EXPECT_FALSE(inUnits.empty());
        EXPECT_EQ(inUnits, in01);
        EXPECT_NE(result.output.find(" " + std::to_string(in01.size()) + " hits with it;"), std::string::npos)
            << result.output;
    }
}

// Drumlet2's CLAP file reads the same table: the same track gets the same suggestion, in both forms.
TEST(Analyze, DrumletsClapFileGetsTheSameSuggestion) {
    ScratchFolder folder;
    const std::string track = writeTrack(folder);  // whose suggestion has a high cut, in Hz at 48 kHz
    const PlughostResult vst = runPlughost(analyze(track));
    const PlughostResult clap = runPlughost(std::string("analyze ") + DRUMLET2_CLAP_PATH + " --in '" + track + "'");
    ASSERT_EQ(vst.status, 0) << vst.output;
    ASSERT_EQ(clap.status, 0) << clap.output;
    const std::vector<std::string> lines = suggestionLines(vst.output);
    ASSERT_EQ(lines.size(), 2u) << vst.output;
    EXPECT_NE(lines[0].find("\"HighCut Freq="), std::string::npos) << lines[0];
    EXPECT_EQ(suggestionLines(clap.output), lines) << clap.output;
}


namespace {

// A close-mic snare track: loud strokes on 2 and 4 and ghost notes 23 dB under them, with the
// hi-hat's bleed 8 dB louder than the ghosts and the kick's just over them; no level parts the
// ghosts from the hi-hat, the drum's fingerprint does.
struct GhostTrack {
    std::string path;
    std::vector<double> snares;  // the onsets of the snare's strokes, in seconds
};
GhostTrack writeGhostTrack(const ScratchFolder& folder, double rate) {
    using namespace snare_track;
    std::vector<Placed> strokes;
    for (int bar = 0; bar < 4; ++bar) {
        auto at = [&](int sixteenth) { return 0.1 + bar * 2.0 + sixteenth * 0.125; };
        for (int s : {4, 12}) strokes.push_back({at(s), Source::Snare, 0.7f + 0.02f * static_cast<float>(bar % 3)});
        for (int s : {3, 7, 9, 14}) strokes.push_back({at(s), Source::Snare, 0.045f + 0.005f * static_cast<float>(s % 3)});
        for (int s : {0, 8}) strokes.push_back({at(s), Source::Kick, 0.05f});
        for (int s : {2, 6, 10}) strokes.push_back({at(s), Source::Hat, 0.12f});
    }
    plughost::Audio in;
    in.sampleRate = rate;
    in.channels.assign(1, std::vector<float>(static_cast<size_t>(8.5 * rate), 0.0f));
    Noise floor{7};
    for (float& v : in.channels[0]) v = 1e-4f * floor.next();
    GhostTrack track;
    std::uint32_t seed = 1;
    for (const Placed& p : strokes) {
        const auto onset = static_cast<size_t>(std::llround(p.seconds * rate));
        const StrokeSound sound(p.source, p.level, seed++);
        for (size_t i = 0; i < static_cast<size_t>(0.4 * rate) && onset + i < in.channels[0].size(); ++i)
            in.channels[0][onset + i] += sound.at(static_cast<double>(i) / rate);
        if (p.source == Source::Snare) track.snares.push_back(static_cast<double>(onset) / rate);
    }
    std::sort(track.snares.begin(), track.snares.end());
    std::string error;
    track.path = folder.file("ghosts.wav");
    EXPECT_TRUE(plughost::writeFloatWav(track.path, in, &error)) << error;
    return track;
}

// The hit notes of a render of the track through a plug-in file with a preset and a line of --set.
std::vector<double> presetHits(const ScratchFolder& folder, const std::string& plugin, const std::string& track,
                               const std::string& preset, const std::string& line = "") {
    const std::string mid = folder.file("preset-hits.mid");
    const PlughostResult render = runPlughost("render " + plugin + " --in '" + track + "' --out '" + folder.file("out.wav") +
                                              "' --program-chunk '" + preset + "' " + line +
                                              " --set 'Hit Note=0.2890625' --hits-out '" + mid + "'");
    EXPECT_EQ(render.status, 0) << render.output;
    std::ifstream file(mid, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    std::vector<plughost::TimedMidi> notes;
    EXPECT_TRUE(plughost::readMidiFile(bytes, notes, &error)) << error;
    std::vector<double> onsets;
    for (const plughost::TimedMidi& n : notes)
        if (n.bytes[0] == 0x90 && n.bytes[2] > 0) onsets.push_back(n.seconds);
    return onsets;
}

}  // namespace

// With --chunk-out, analyze learns the snare's fingerprint and suggests "Match" with the look-ahead it
// needs, at a level under the ghost notes: the preset it writes, rendered, plays a note on every
// stroke of the snare and on none of the bleed, as many as analyze says, through the --set line with
// it too, and through the CLAP build alike.
TEST(Analyze, WithAPresetToHoldTheFingerprintSuggestsMatchAndThePresetPlaysIt) {
    ScratchFolder folder;
    const GhostTrack track = writeGhostTrack(folder, 48000.0);
    const std::string preset = folder.file("ghosts.chunk");
    const PlughostResult result = runPlughost(analyze(track.path, "--chunk-out '" + preset + "'"));
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string line = suggestionLine(result.output);
    EXPECT_NE(line.find("\"Match=50 %\""), std::string::npos) << result.output;
    EXPECT_NE(line.find("\"Lookahead=10 ms\""), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("preset written to " + preset), std::string::npos) << result.output;

    const std::vector<double> hits = presetHits(folder, DRUMLET2_PATH, track.path, preset);
    ASSERT_EQ(hits.size(), track.snares.size()) << result.output;
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_NEAR(hits[i], track.snares[i], 0.001) << i;
    EXPECT_NE(result.output.find(" " + std::to_string(hits.size()) + " hits with it;"), std::string::npos) << result.output;
    EXPECT_EQ(presetHits(folder, DRUMLET2_PATH, track.path, preset, line), hits);
    EXPECT_EQ(presetHits(folder, DRUMLET2_CLAP_PATH, track.path, preset), hits);
}

// Without a preset the fingerprint has nowhere to go, and a --set line with "Match" alone would play
// every hit it holds back: analyze says what it would find and how to get it, and suggests what the
// --set lines play without it. A preset is written where analyze keeps the settings given too, and
// its place is checked before the renders.
TEST(Analyze, WithoutAPresetMatchIsNotSuggestedAndThePresetsPlaceIsCheckedFirst) {
    ScratchFolder folder;
    const GhostTrack track = writeGhostTrack(folder, 48000.0);
    const PlughostResult result = runPlughost(analyze(track.path));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("--chunk-out FILE"), std::string::npos) << result.output;
    for (const std::string& line : suggestionLines(result.output)) EXPECT_EQ(line.find("Match"), std::string::npos) << line;
    const std::vector<double> onsets = renderedHits(folder, track.path, suggestionLine(result.output));
    EXPECT_NE(result.output.find(" " + std::to_string(onsets.size()) + " hits with it;"), std::string::npos)
        << result.output;

    // With "Match" set off and the level given, the preset holds them and plays what analyze says.
    const std::string kept = folder.file("kept.chunk");
    const PlughostResult given =
        runPlughost(analyze(track.path, "--set 'Trigger Level=-3 dB' --set 'Match=off' --chunk-out '" + kept + "'"));
    ASSERT_EQ(given.status, 0) << given.output;
    EXPECT_EQ(suggestionLine(given.output).find("\"Lookahead="), std::string::npos) << given.output;
    const size_t played = presetHits(folder, DRUMLET2_PATH, track.path, kept).size();
    EXPECT_NE(given.output.find(" " + std::to_string(played) + " hits with it;"), std::string::npos) << given.output;

    const PlughostResult nowhere = runPlughost(analyze(track.path, "--chunk-out '" + folder.file("no/such/dir/x.chunk") + "'"));
    EXPECT_NE(nowhere.status, 0);
    EXPECT_EQ(nowhere.output.find("analyzing"), std::string::npos) << nowhere.output;
    EXPECT_NE(nowhere.output.find("x.chunk"), std::string::npos) << nowhere.output;
}
