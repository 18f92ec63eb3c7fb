// One reader on bytes from the fuzzer: whatever it accepts must have the guard layout, and the
// overview must build over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "trigger/samples/SampleFile.h"
#include "trigger/samples/SampleReaders.h"
#include "trigger/samples/SampleSlot.h"

template <typename Reader>
int fuzzReader(const std::uint8_t* data, std::size_t size, Reader read) {
    SampleFile file;
    if (!file.openMemory(data, size)) return 0;
    int32 frames = -1;
    float* left = nullptr;
    float* right = nullptr;
    const double rate = read(file, frames, left, right);
    if (rate == 0.0) {
        if (left || right) std::abort();  // a refused file delivers nothing
        return 0;
    }
    if (!left || frames < 0) std::abort();
    for (float* channel : {left, right}) {
        if (!channel) continue;
        if (channel[0] != 0.0f || channel[frames + 1] != 0.0f || channel[frames + 2] != 0.0f ||
            channel[frames + 3] != 0.0f)
            std::abort();
        delete[] buildPeakOverview(channel, frames, kOverviewWidth);
        delete[] channel;
    }
    return 0;
}
