// plughost analyze --key: a drum track whose soft strokes are as quiet as the bleed of a loud kick
// and hi-hat beside it, and a key that holds those: with the key analyze suggests "Key Margin" and a
// level under the soft strokes, the count it prints is what a render of its suggestion with the key
// plays, and that render finds more of the drum's strokes with no more false ones than the
// suggestion without the key; a plug-in without a key input is refused with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/BleedScene.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestWav.h"
#include "tools/plughost/MidiFile.h"

namespace {

std::string inQuotes(const std::string& path) { return "'" + path + "'"; }

// The scene: the groove to learn from, then bars of a loud backbeat with ghost strokes between, and
// a second snare beside the drum (a side snare of the same sound, which no fingerprint tells from the
// drum) whose bleed stands as loud as the ghosts; the key holds it, as it holds the kick and hi-hat.
struct Fixture {
    bleed::Scene scene{44100.0, 1.5, 14.5};
    std::vector<std::int64_t> own;  // the drum's strokes, where they begin
    std::string drum, key;
};

void build(Fixture& f, const ScratchFolder& folder) {
    bleed::Scene& s = f.scene;
    s.groove();
    for (double at = 0.755; at < 4.1; at += 1.0) f.own.push_back(s.at(at));  // the groove's strokes
    const std::vector<float>& snare = s.sounds[static_cast<int>(bleed::Drum::snare)];
    auto sideSnare = [&](double seconds, float peak) {
        const std::int64_t start = s.at(seconds);
        bleed::Scene::add(s.key, start, snare, peak);
        bleed::Scene::add(s.drum, start + s.at(s.delayMs / 1000.0), snare, peak * bleed::kBleed);
    };
    for (int bar = 0; bar < 10; ++bar) {
        const double t = 4.5 + bar * 1.0;
        f.own.push_back(s.strike(bleed::Drum::snare, t, 0.5f + 0.02f * static_cast<float>(bar % 3)));
        f.own.push_back(s.strike(bleed::Drum::snare, t + 0.25, 0.03f + 0.004f * static_cast<float>(bar % 4)));
        f.own.push_back(s.strike(bleed::Drum::snare, t + 0.375, 0.035f));
        sideSnare(t + 0.5, 0.8f + 0.1f * static_cast<float>(bar % 3));
        s.strike(bleed::Drum::hat, t + 0.75, 0.7f + 0.05f * static_cast<float>(bar % 2));
    }
    f.drum = folder.file("drum.wav");
    f.key = folder.file("key.wav");
    const auto frames = static_cast<int>(s.drum.size());
    writeWav(f.drum, 1, frames, [&](int i, int) { return s.drum[static_cast<size_t>(i)]; });
    writeWav(f.key, 1, frames, [&](int i, int) { return s.key[static_cast<size_t>(i)]; });
}

// The suggestion's two lines: in units, then in 0..1 values.
struct Lines {
    std::string units, plain;
};
Lines suggestion(const std::string& output) {
    std::istringstream lines(output);
    std::vector<std::string> set;
    for (std::string text; std::getline(lines, text);)
        if (text.rfind("--set", 0) == 0) set.push_back(text);
    return set.size() >= 2 ? Lines{set[set.size() - 2], set.back()} : Lines{};
}

// The count analyze prints of its suggestion's hits; -1 where it prints none.
int printedCount(const std::string& output) {
    const size_t end = output.find(" hits with it;");
    if (end == std::string::npos) return -1;
    size_t at = end;
    while (at > 0 && std::isdigit(static_cast<unsigned char>(output[at - 1]))) --at;
    return std::atoi(output.c_str() + at);
}

// The note-on frames of a render of the track with the options (a suggestion line, --key).
std::vector<std::int64_t> renderedHits(const ScratchFolder& folder, const Fixture& f, const std::string& options) {
    const std::string mid = folder.file("hits.mid");
    std::remove(mid.c_str());
    const PlughostResult render = runPlughost(std::string("render ") + DRUMLET2_CLAP_PATH + " --in " + inQuotes(f.drum) +
                                              " --out " + inQuotes(folder.file("out.wav")) +
                                              " --set 'Hit Note=0.2890625' " + options + " --hits-out " + inQuotes(mid));
    EXPECT_EQ(render.status, 0) << render.output;
    std::ifstream file(mid, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<plughost::TimedMidi> notes;
    std::string error;
    EXPECT_TRUE(plughost::readMidiFile(bytes, notes, &error)) << error;
    std::vector<std::int64_t> frames;
    for (const plughost::TimedMidi& n : notes)
        if (n.bytes[0] == 0x90 && n.bytes[2] > 0) frames.push_back(std::llround(n.seconds * f.scene.rate));
    return frames;
}

// The drum's strokes a hit lies on (from 2 ms before the stroke to 10 ms after), and the hits on none.
struct Found {
    int found = 0, falseHits = 0;
};
Found measure(const Fixture& f, const std::vector<std::int64_t>& hits) {
    Found result;
    std::vector<bool> taken(f.own.size(), false);
    for (std::int64_t hit : hits) {
        bool on = false;
        for (size_t k = 0; k < f.own.size() && !on; ++k)
            if (!taken[k] && hit >= f.own[k] - f.scene.at(0.002) && hit <= f.own[k] + f.scene.at(0.010)) taken[k] = on = true;
        on ? ++result.found : ++result.falseHits;
    }
    return result;
}

}  // namespace

TEST(AnalyzeKey, SuggestsAMarginThatFindsTheSoftStrokesUnderTheBleed) {
    ScratchFolder folder;
    Fixture f;
    build(f, folder);
    const std::string analyze = std::string("analyze ") + DRUMLET2_CLAP_PATH + " --in " + inQuotes(f.drum);
    const std::string key = " --key " + inQuotes(f.key), preset = folder.file("keyed.chunk");
    const PlughostResult plain = runPlughost(analyze);
    const PlughostResult matched = runPlughost(analyze + " --chunk-out " + inQuotes(folder.file("unkeyed.chunk")));
    const PlughostResult keyed = runPlughost(analyze + key + " --chunk-out " + inQuotes(preset));
    for (const PlughostResult* run : {&plain, &matched, &keyed}) ASSERT_EQ(run->status, 0) << run->output;

    // The margin in both lines, as the table gives it; none without the key.
    const Lines lines = suggestion(keyed.output);
    EXPECT_NE(lines.units.find("\"Key Margin=7.5 dB\""), std::string::npos) << keyed.output;
    EXPECT_NE(lines.plain.find("\"Key Margin=0.6"), std::string::npos) << keyed.output;
    for (const PlughostResult* run : {&plain, &matched})
        EXPECT_EQ(suggestion(run->output).units.find("Key Margin"), std::string::npos) << run->output;

    // What it prints is what each line plays with the key, and so does the preset alone.
    const int printed = printedCount(keyed.output);
    for (const std::string& options : {lines.units + key, lines.plain + key, "--program-chunk " + inQuotes(preset) + key})
        EXPECT_EQ(static_cast<int>(renderedHits(folder, f, options).size()), printed) << options;

    // Against the drum's true strokes: every one found and nothing else; without the key the level
    // alone finds fewer, and "Match" as many with the side snare's bleed, whose strokes it takes
    // for the drum's.
    const Found withKey = measure(f, renderedHits(folder, f, lines.units + key));
    const Found level = measure(f, renderedHits(folder, f, suggestion(plain.output).units));
    const Found match = measure(f, renderedHits(folder, f, "--program-chunk " + inQuotes(folder.file("unkeyed.chunk"))));
    EXPECT_EQ(withKey.found, static_cast<int>(f.own.size())) << keyed.output;
    EXPECT_EQ(withKey.falseHits, 0) << keyed.output;
    EXPECT_LT(level.found, withKey.found) << plain.output;
    EXPECT_LE(match.found, withKey.found) << matched.output;
    EXPECT_GT(match.falseHits, withKey.falseHits) << matched.output;
}

// A key analyze cannot play is refused with the reason, as render refuses it: a plug-in without a
// key input (the VST 2.x build keeps its two inputs), a key at another rate than the track, a key
// that is no audio file.
TEST(AnalyzeKey, RefusesAKeyItCannotPlay) {
    ScratchFolder folder;
    const std::string track = folder.file("track.wav"), key48 = folder.file("key48.wav"), text = folder.file("key.txt");
    writeWav(track, 1, 4410, [](int i, int) { return i % 441 < 20 ? 0.5 : 0.0; });
    writeWav(key48, 1, 4800, [](int, int) { return 0.0; }, 48000);
    std::ofstream(text) << "not audio";
    struct Case {
        std::string plugin, key, message;
    };
    const std::vector<Case> cases = {
        {DRUMLET2_PATH, track, "has no key input: a VST 2.x plug-in keeps its two inputs"},
        {DRUMLET2_CLAP_PATH, key48, "is at 48000 Hz"},
        {DRUMLET2_CLAP_PATH, text, "key.txt"},
        {DRUMLET2_CLAP_PATH, folder.file("missing.wav"), "missing.wav"},
    };
    for (const Case& c : cases) {
        const PlughostResult result =
            runPlughost("analyze " + c.plugin + " --in " + inQuotes(track) + " --key " + inQuotes(c.key));
        EXPECT_EQ(result.status, 2) << c.key << ": " << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("hits:"), std::string::npos) << "rendered before refusing: " << result.output;
    }
}
