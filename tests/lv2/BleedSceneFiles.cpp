// The drum scene of tests/support/BleedScene.h as files, for the tests that drive a host from a script:
// DIR/drum.wav (the drum's microphone) and DIR/key.wav (the other microphones, at half their level,
// so that their loudest sums stay under full scale, where sox would clip them), 32-bit float stereo at
// 44.1 kHz, each channel the same, and DIR/probes.txt, one probe a line: its onset in samples, 1 where
// it is the drum's own stroke and 0 where it is bleed, and what it is.
// usage: bleed-scene-files DIR
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/BleedScene.h"
#include "tools/plughost/AudioFiles.h"

namespace {

bool writeStereo(const std::string& path, const std::vector<float>& mono, double rate) {
    plughost::Audio audio;
    audio.sampleRate = rate;
    audio.channels = {mono, mono};
    std::string error;
    if (plughost::writeFloatWav(path, audio, &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bleed-scene-files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bleed::Scene scene(44100.0, 1.5, 6.5);
    const std::vector<bleed::Probe> probes = bleed::probes(scene);
    std::vector<float> key = scene.key;
    for (float& v : key) v *= 0.5f;
    if (!writeStereo(dir + "/drum.wav", scene.drum, scene.rate) || !writeStereo(dir + "/key.wav", key, scene.rate)) return 1;
    std::FILE* file = std::fopen((dir + "/probes.txt").c_str(), "w");
    if (!file) {
        std::perror((dir + "/probes.txt").c_str());
        return 1;
    }
    for (const bleed::Probe& probe : probes)
        std::fprintf(file, "%lld %d %s\n", static_cast<long long>(probe.onset), probe.own ? 1 : 0, probe.what);
    return std::fclose(file) == 0 ? 0 : 1;
}
