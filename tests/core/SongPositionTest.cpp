// The song position between the host's positions: worked out from the samples since the anchor, so
// it does not drift; quarter notes from beats of any note value; the bar start moving on with it.
#include <gtest/gtest.h>

#include "core/SongPosition.h"

namespace {

TEST(SongPosition, EachBlockIsWhereTheSamplesSinceTheAnchorPutIt) {
    struct Case {
        const char* name;
        double beats, sample, perMinute, beatUnit, speed, rate;
        int block;
    };
    const Case cases[] = {
        {"900 BPM, whose quarter is no whole number of samples", 0.0, 0.0, 900.0, 4.0, 1.0, 44100.0, 512},
        {"from bar 3 in eighths at 96 kHz", 8.5, 123456.0, 133.0, 8.0, 1.0, 96000.0, 441},
        {"at half speed", 2.0, 0.0, 140.0, 4.0, 0.5, 48000.0, 64},
        {"stopped", 5.25, 777.0, 120.0, 4.0, 0.0, 44100.0, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::SongPosition song;
        song.setMeter(4.0, c.beatUnit);
        song.setSpeed(c.speed);
        song.anchor(c.beats, c.sample, c.perMinute);
        double summed = c.beats;  // what adding each block's length in beats gives
        const long blocks = static_cast<long>(100.0 * c.rate / c.block);
        for (long b = 1; b <= blocks; ++b) {
            song.advance(c.block, c.rate);
            summed += c.block * c.speed * c.perMinute / (60.0 * c.rate);
        }
        const double played = static_cast<double>(blocks) * c.block * c.speed;
        EXPECT_EQ(song.samplePosition(), c.sample + played);
        EXPECT_EQ(song.beats(), c.beats + played * c.perMinute / (60.0 * c.rate));
        EXPECT_EQ(song.quarters(), song.beats() * 4.0 / c.beatUnit);
        EXPECT_EQ(song.tempo(), c.perMinute * 4.0 / c.beatUnit);
        EXPECT_EQ(song.playing(), c.speed != 0.0);
        if (c.speed != 0.0) {
            EXPECT_NE(song.beats(), summed) << "the sum drifts, the position does not";
        }
    }
}

TEST(SongPosition, TheBarStartMovesOnWithTheSongAndWithTheHostsBar) {
    core::SongPosition song;
    song.setMeter(3.0, 4.0);
    song.anchor(7.5, 0.0, 60.0);  // in the third bar of 3/4
    EXPECT_EQ(song.barStartQuarters(), 6.0);
    song.advance(44100.0, 44100.0);  // one beat on: 8.5, the same bar
    EXPECT_EQ(song.barStartQuarters(), 6.0);
    song.advance(44100.0, 44100.0);  // 9.5: the fourth bar
    EXPECT_EQ(song.barStartQuarters(), 9.0);
    // A host whose bars lie elsewhere (a meter changed earlier) is taken at its word, and the song
    // moves on from there.
    song.anchor(10.5, 88200.0, 60.0);
    song.setBar(2.0);
    EXPECT_EQ(song.barStartQuarters(), 6.0);
    song.advance(22050.0, 44100.0);
    EXPECT_EQ(song.barStartQuarters(), 9.0);
    // A relocation back is a new anchor.
    song.anchor(1.0, 0.0, 60.0);
    EXPECT_EQ(song.barStartQuarters(), 0.0);
    // In eighths, a bar of 6 beats is 3 quarters.
    song.setMeter(6.0, 8.0);
    song.anchor(13.0, 0.0, 60.0);
    EXPECT_EQ(song.barStartQuarters(), 6.0);
}

}  // namespace
