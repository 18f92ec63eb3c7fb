// Linked with the sample set and the libraries below it alone: if the sample set needed the engine,
// this would not link. Run with a file, it loads it into a set played by nothing.
#include "trigger/samples/FileSelection.h"
#include "trigger/samples/SampleSet.h"

namespace {
struct NoAudio final : SampleSet::AudioSide {
    void enterAudio() override {}
    void leaveAudio() override {}
    void stopVoices() override {}
};
}  // namespace

int main(int argc, char** argv) {
    NoAudio audio;
    SampleSettings settings[kSlotCount] = {};
    float splits[kSplitCount] = {};
    SampleSet set(audio, settings, splits);
    if (argc < 2) return 0;
    char neighbour[kMaxSamplePath + 1] = {};
    findNeighbourFile(argv[1], neighbour, true);
    float pitch = 0.0f;
    return set.load(argv[1], 0, 44100.0, pitch) ? 0 : 1;
}
