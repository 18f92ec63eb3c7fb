// The fingerprint as analyze learns and reads it: the detector signal it describes is the very one
// Drumlet2's detector takes from the input, the strokes it scores are told as the processing tells
// them, and the chunk it hands the plug-in holds the model and otherwise what it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SnareTrack.h"
#include "tools/plughost/AnalyzeFingerprint.h"
#include "tools/plughost/AudioFiles.h"
#include "trigger/engine/TriggerChunkCodec.h"

namespace {

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

// Drumlet2 plays its detector signal with "Filter Listen" on and no detector filter: 4 times the
// signal the fingerprint describes at a pre-gain of 0 dB, bit for bit, in stereo (the channels
// summed) and in mono, over the detector's range (held to it) and through a sample that is no number.
TEST(AnalyzeFingerprint, DescribesTheSignalDrumletsDetectorTakes) {
    ScratchFolder folder;
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        plughost::Audio in;
        in.sampleRate = 48000.0;
        in.channels.assign(static_cast<size_t>(channels), std::vector<float>(4800, 0.0f));
        for (size_t i = 0; i < 4800; ++i)
            for (int c = 0; c < channels; ++c)
                in.channels[static_cast<size_t>(c)][i] = static_cast<float>((c ? 1.7 : 3.1) * std::sin(0.013 * i * (c + 1)));
        in.channels[0][100] = std::nanf("");
        std::string error;
        const std::string track = folder.file("in.wav"), out = folder.file("out.wav");
        ASSERT_TRUE(plughost::writeFloatWav(track, in, &error)) << error;
        const PlughostResult render = runPlughost(std::string("render ") + DRUMLET2_PATH + " --in '" + track + "' --out '" +
                                                  out + "' --set 'Filter Listen=1' --set 'PreTrigger Gain=0 dB'");
        ASSERT_EQ(render.status, 0) << render.output;
        plughost::Audio listened;
        ASSERT_TRUE(plughost::readAudioFile(out, listened, &error)) << error;
        const std::vector<float> signal = plughost::detectorInput(in, 1.0f);
        ASSERT_EQ(listened.frames(), signal.size());
        for (size_t i = 0; i < signal.size(); ++i) ASSERT_EQ(listened.channels[0][i], signal[i]) << "frame " << i;
        // The pre-gain scales it.
        EXPECT_EQ(plughost::detectorInput(in, 2.0f)[7], 2.0f * signal[7]);
    }
}

// Learned from the onsets of a whole track, the model takes every snare stroke, the ghost notes too,
// and none of the kick's and hi-hat's bleed louder than them, judged with a look-ahead of 10 ms as
// the processing judges; with none, nothing can be described and every stroke passes.
TEST(AnalyzeFingerprint, LearnsFromATrackAndScoresItsStrokesAsTheProcessingDoes) {
    const double rate = 48000.0;
    const snare_track::Track track = snare_track::makeTrack(rate, 4);
    const std::vector<float> signal(track.audio.begin(), track.audio.end());
    std::vector<long long> onsets(track.onsets.begin(), track.onsets.end());
    StrokeModel model;
    ASSERT_TRUE(plughost::learnFingerprint(signal, rate, onsets, model));
    onsets.push_back(-1);  // not a frame of the track: no score
    const std::vector<float> scores = plughost::fingerprintScores(signal, rate, onsets, 10.0, model);
    ASSERT_EQ(scores.size(), onsets.size());
    for (size_t i = 0; i < track.onsets.size(); ++i) {
        if (track.sources[i] == snare_track::Source::Snare)
            EXPECT_GT(scores[i], 0.5f) << "the snare at " << track.onsets[i];
        else
            EXPECT_LT(scores[i], 0.5f) << "the " << snare_track::nameOf(track.sources[i]) << " at " << track.onsets[i];
    }
    EXPECT_EQ(scores.back(), -1.0f);
    for (float score : plughost::fingerprintScores(signal, rate, {track.onsets[0], track.onsets[1]}, 0.0, model))
        EXPECT_EQ(score, 1.0f);
    // Too few strokes teach nothing.
    StrokeModel none;
    EXPECT_FALSE(plughost::learnFingerprint(signal, rate, {onsets[0], onsets[1]}, none));
    EXPECT_FALSE(none.learned());
}

// The plug-in's own chunk with the model added reads back with the same record and parameter part
// and the model in its fingerprint part; a chunk Drumlet2 would not load, or no model, gives none.
TEST(AnalyzeFingerprint, PutsTheModelIntoThePluginsOwnChunk) {
    ScratchFolder folder;
    const std::string saved = folder.file("plugin.chunk");
    const PlughostResult save = runPlughost(std::string("chunk ") + DRUMLET2_PATH + " --program --save '" + saved +
                                            "' --set 'Trigger Level=-30 dB' --set 'Lookahead=10 ms'");
    ASSERT_EQ(save.status, 0) << save.output;
    const std::vector<std::uint8_t> chunk = readBytes(saved);
    const snare_track::Track track = snare_track::makeTrack(48000.0, 2);
    StrokeModel model;
    ASSERT_TRUE(plughost::learnFingerprint(std::vector<float>(track.audio.begin(), track.audio.end()), 48000.0,
                                           std::vector<long long>(track.onsets.begin(), track.onsets.end()), model));

    const std::vector<std::uint8_t> with = plughost::chunkWithFingerprint(chunk, model);
    TriggerChunk before, after;
    ASSERT_EQ(readTriggerChunk(chunk.data(), chunk.size(), before).fault, ChunkFault::none);
    const ChunkReading reading = readTriggerChunk(with.data(), with.size(), after);
    ASSERT_TRUE(loadableTriggerChunk(reading, after));
    EXPECT_EQ(std::vector<std::uint8_t>(after.record, after.record + after.recordBytes),
              std::vector<std::uint8_t>(before.record, before.record + before.recordBytes));
    ASSERT_EQ(after.valueCount, before.valueCount);
    for (std::uint32_t i = 0; i < after.valueCount; ++i) EXPECT_EQ(after.valueBits[i], before.valueBits[i]);
    std::vector<std::uint8_t> blob(StrokeModel::kBlobBytes);
    model.write(blob.data());
    EXPECT_EQ(std::vector<std::uint8_t>(after.match, after.match + after.matchBytes), blob);
    // Drumlet2 takes it.
    std::ofstream(folder.file("with.chunk"), std::ios::binary).write(reinterpret_cast<const char*>(with.data()),
                                                                     static_cast<std::streamsize>(with.size()));
    const PlughostResult load =
        runPlughost(std::string("chunk ") + DRUMLET2_PATH + " --program --load '" + folder.file("with.chunk") + "'");
    EXPECT_EQ(load.status, 0) << load.output;

    std::vector<std::uint8_t> cut = chunk;
    cut.resize(cut.size() - 1);
    EXPECT_TRUE(plughost::chunkWithFingerprint(cut, model).empty());
    EXPECT_TRUE(plughost::chunkWithFingerprint(chunk, StrokeModel()).empty());
}
