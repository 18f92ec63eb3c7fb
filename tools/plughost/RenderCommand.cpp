#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/Terminal.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/Commands.h"

namespace plughost {

namespace {

void showProgress(size_t done, size_t total, bool terminal) {
    if (!terminal || total == 0) return;
    std::fprintf(stderr, "\rrendering %3d%%", static_cast<int>(done * 100 / total));
    std::fflush(stderr);
}

}  // namespace

int runRender(int argc, char** argv) {
    Options options(argc, argv, 3, {});
    if (!options.ok()) return usageError(options.errorText());
    if (auto name = options.unknown({"in", "out", "set", "rate", "block"}); !name.empty())
        return usageError("unknown option --" + name);
    if (!options.has("out")) return usageError("render needs --out OUT.wav");
    if (!options.has("in")) return usageError("render needs --in IN.wav");

    Audio input;
    std::string error;
    if (!readAudioFile(options.get("in"), input, &error)) return usageError(error);
    if (input.channels.empty() || input.frames() == 0) return usageError(options.get("in") + " holds no audio");

    auto plugin = openPlugin(argv[2], options);
    if (!plugin) return 1;
    if (!options.has("rate")) plugin->setSampleRate(static_cast<float>(input.sampleRate));
    if (!applySets(*plugin, options)) return 2;

    const size_t frames = input.frames();
    const int32 block = plugin->blockSize;
    // A mono file feeds the first input only; the second is reported as unconnected.
    plugin->inputConnected[1] = input.channels.size() > 1;
    plugin->processLevel = 4;  // offline
    plugin->resume();

    Audio output;
    output.sampleRate = plugin->sampleRate;
    output.channels.assign(2, std::vector<float>(frames));
    std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};

    const bool terminal = platform::isTerminal(stderr);
    for (size_t start = 0; start < frames; start += block) {
        const int32 n = static_cast<int32>(std::min<size_t>(block, frames - start));
        std::copy_n(input.channels[0].begin() + start, n, inLeft.begin());
        const auto& right = input.channels.size() > 1 ? input.channels[1] : input.channels[0];
        std::copy_n(right.begin() + start, n, inRight.begin());
        plugin->processReplacing(inputs, outputs, n);
        std::copy_n(outLeft.begin(), n, output.channels[0].begin() + start);
        std::copy_n(outRight.begin(), n, output.channels[1].begin() + start);
        showProgress(start + n, frames, terminal);
    }
    if (terminal) std::fputc('\n', stderr);

    if (!writeFloatWav(options.get("out"), output, &error)) return usageError(error);
    return 0;
}

}  // namespace plughost
