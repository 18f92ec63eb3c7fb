// Prickel's setChunk on bytes from the fuzzer, as a host hands over a project file's chunk; then
// every parameter is displayed, the chunk saved again and a few blocks played.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/CoreEffect.h"
#include "spike/SpikeEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Through the VST 2.x adapter, as a host hands it over.
    CoreEffect effect(nullptr, std::make_unique<SpikeEffect>());
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(64);
    effect.resume();
    // The plug-in may not keep the host's pointer nor write through it.
    std::vector<std::uint8_t> bytes(data, data + size);
    const bool isPreset = size % 2 == 0;
    const int32 accepted = effect.setChunk(bytes.empty() ? nullptr : bytes.data(), static_cast<int32>(size), isPreset);
    if (accepted != 0 && accepted != 1) std::abort();

    char text[256];
    for (int32 i = 0; i < kSpikeParamCount; ++i) {
        effect.getParameterDisplay(i, text);
        effect.getParameterLabel(i, text);
        effect.getParameterName(i, text);
    }
    void* saved = nullptr;
    if (effect.getChunk(&saved, isPreset) != SpikeEffect::kChunkSize || !saved) std::abort();

    float in[64] = {}, left[64], right[64];
    float* inputs[2] = {in, in};
    float* outputs[2] = {left, right};
    for (int block = 0; block < 4; ++block) effect.processReplacing(inputs, outputs, 64);
    return 0;
}
