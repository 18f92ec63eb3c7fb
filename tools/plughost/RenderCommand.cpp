#include <algorithm>
#include <cmath>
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
    if (auto name = options.unknown({"in", "out", "set", "rate", "block", "tempo", "start", "seconds", "chunk", "program-chunk"});
        !name.empty())
        return usageError("unknown option --" + name);
    if (!options.has("out")) return usageError("render needs --out OUT.wav");
    // Instruments need no input: --seconds alone gives the length, and the inputs get silence.
    if (!options.has("in") && !options.has("seconds")) return usageError("render needs --in IN.wav or --seconds S");
    double tempo = 120.0, startPosition = 0.0, seconds = 0.0;
    if (options.has("tempo") && (!parseDouble(options.get("tempo"), tempo) || !(tempo > 0.0 && tempo <= 1000.0)))
        return usageError("--tempo must be beats per minute, above 0 and at most 1000");
    if (options.has("start") &&
        (!parseDouble(options.get("start"), startPosition) || !(std::fabs(startPosition) <= 1.0e7)))
        return usageError("--start must be a song position in quarter notes");
    if (options.has("seconds") && (!parseDouble(options.get("seconds"), seconds) || !(seconds > 0.0 && seconds <= 86400.0)))
        return usageError("--seconds must be a length above 0 and at most 86400");

    Audio input;
    std::string error;
    if (options.has("in")) {
        if (!readAudioFile(options.get("in"), input, &error)) return usageError(error);
        if (input.channels.empty() || input.frames() == 0) return usageError(options.get("in") + " holds no audio");
    }

    auto plugin = openPlugin(argv[2], options);
    if (!plugin) return 1;
    if (!options.has("rate") && options.has("in")) plugin->setSampleRate(static_cast<float>(input.sampleRate));
    // The chunk first, so that --set changes what it holds.
    if (!applyChunkOptions(*plugin, options)) return 1;
    if (!applySets(*plugin, options)) return 2;
    plugin->transport.tempo = tempo;
    plugin->transport.locate(startPosition, plugin->sampleRate);

    // --seconds cuts the input or pads it with silence.
    const size_t frames = options.has("seconds")
                              ? std::max<size_t>(1, static_cast<size_t>(std::llround(seconds * plugin->sampleRate)))
                              : input.frames();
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
        std::fill(inLeft.begin(), inLeft.end(), 0.0f);
        std::fill(inRight.begin(), inRight.end(), 0.0f);
        const size_t available = start < input.frames() ? std::min<size_t>(n, input.frames() - start) : 0;
        if (available > 0) {
            std::copy_n(input.channels[0].begin() + start, available, inLeft.begin());
            const auto& right = input.channels.size() > 1 ? input.channels[1] : input.channels[0];
            std::copy_n(right.begin() + start, available, inRight.begin());
        }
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
