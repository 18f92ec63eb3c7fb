// Look-ahead and retrigger on short tracks of recorded kit samples, with the benchmark's settings for
// them: replacements land on the onsets at full level, and flam main strokes and second kicks of
// double kicks are found, with no more false hits.
#include <gtest/gtest.h>

#include <cstdio>

#include "bench/placement/DrumTracks.h"
#include "bench/placement/Placement.h"

using namespace placement;

namespace {

const std::string work = PLACEMENT_WORK;

Figures render(const Track& track, const std::vector<Setting>& extra, const std::string& dir) {
    std::string error;
    const std::string marker = dir + "/marker-44100.wav";
    EXPECT_TRUE(plughost::writeFloatWav(marker, markerSample(44100), &error)) << error;
    std::vector<Setting> settings = {{"Dry Level", 0}, {"Level Mod", 1}, {"Filter Mod", 0}};
    settings.insert(settings.end(), extra.begin(), extra.end());
    plughost::Audio output;
    EXPECT_TRUE(renderDrumlet2(PLUGHOST_PATH, DRUMLET2_PATH, dir + "/" + track.name + ".wav", marker, settings,
                               dir + "/" + track.name + "-out.wav", output, &error))
        << error;
    return measure(track.truth, readStarts(output, markerLength(44100)), 44100);
}

}  // namespace

TEST(LookaheadPlacement, HitsLandOnTheirOnsetsAndFastStrokesAreFound) {
    const std::string dir = work + "/lookahead";
    std::string error;
    KitSamples pearl;
    ASSERT_TRUE(loadKit(blackPearlKit(), 44100, work + "/kits", pearl, &error)) << error;
    // The kick's detector, behind its 100 Hz high cut, peaks after the 5 ms window: its replacements
    // start at the level the window saw and follow the rest of the stroke's rise.
    struct Case {
        TrackSpec spec;
        std::vector<Setting> tuning;
        bool windowSeesThePeak;
    } cases[] = {
        {kickTrack(blackPearlKit(), 44100, 2, 11), {{"HighCut Freq", 0.0673}, {"Trigger Level", 0.15}, {"Hold time", 0.2001}}, false},
        {snareTrack(blackPearlKit(), 44100, 4, 12), {{"LowCut Freq", 0.165}, {"Trigger Level", 0.03}, {"Hold time", 0.1733}}, true},
    };
    for (Case& c : cases) {
        const Track track = buildTrack(c.spec, pearl);
        SCOPED_TRACE(track.name);
        ASSERT_TRUE(writeTrack(track, dir, &error)) << error;
        std::vector<Setting> ahead = c.tuning, both = c.tuning;
        ahead.push_back({"Lookahead", 0.5});
        both.insert(both.end(), {{"Lookahead", 0.5}, {"Retrigger", 0.5}});
        const Figures off = render(track, c.tuning, dir), on = render(track, ahead, dir), again = render(track, both, dir);
        for (const auto& [name, f] : {std::pair{"off", &off}, std::pair{"lookahead", &on}, std::pair{"+retrigger", &again}})
            std::printf("%s %-10s: %d/%d found, %d false; timing median %.2f/%.2f/%.2f ms; first/settled %.3f; "
                        "flam mains %d/%d, second kicks %d/%d\n",
                        track.name.c_str(), name, f->found, f->hits, f->falseHits, quantile(f->errorMs[0], 0.5),
                        quantile(f->errorMs[1], 0.5), quantile(f->errorMs[2], 0.5), quantile(f->firstOverSettled, 0.5),
                        f->flamMainsFound, f->flamMains, f->secondsFound, f->seconds);
        // The hits land nearer their onsets in every band, no hit is lost, and every replacement starts
        // at full level where the window sees the stroke's peak, and no lower than without the
        // look-ahead where it does not (today the look-ahead's figures on these tracks are printed
        // above; the goals are the benchmark's).
        for (int band = 0; band < 3; ++band) {
            if (!off.errorMs[band].empty()) {
                EXPECT_LE(quantile(on.errorMs[band], 0.5), quantile(off.errorMs[band], 0.5) + 1e-9) << band;
            }
        }
        EXPECT_GE(quantile(on.firstOverSettled, 0.05), c.windowSeesThePeak ? 0.9 : quantile(off.firstOverSettled, 0.05));
        EXPECT_GE(on.found, off.found);
        EXPECT_LE(on.falseHits, off.falseHits);
        // Retrigger finds what the hold hid, with few more false hits.
        EXPECT_GE(again.flamMainsFound + again.secondsFound, on.flamMainsFound + on.secondsFound);
        EXPECT_GE(again.found, on.found);
        EXPECT_LE(again.falseHits, on.falseHits + 2);
    }
}
