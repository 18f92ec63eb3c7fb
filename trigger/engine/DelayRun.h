// A piece through a delay line: each sample goes into the line at its time, and what the line held
// `latency` samples before comes out. The line is a ring of mask + 1 samples, longer than the latency,
// indexed by time & mask.
//
// delayBySample is the plain way, a sample at a time. delayByRuns gives the same bits: it copies runs
// whole, each short enough (ring size less the latency) that none of its writes lands on a sample it
// still has to read, and writes a run before reading it, so that `to` may be `from`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/Types.h"

inline void delayBySample(float* line, std::uint64_t mask, std::uint64_t start, const float* from, float* to, int32 n,
                          int32 latency) {
    for (int32 i = 0; i < n; ++i) {
        const std::uint64_t t = start + static_cast<std::uint64_t>(i);
        line[t & mask] = from[i];
        to[i] = line[(t - static_cast<std::uint64_t>(latency)) & mask];
    }
}

inline void delayByRuns(float* line, std::uint64_t mask, std::uint64_t start, const float* from, float* to, int32 n,
                        int32 latency) {
    const std::uint64_t size = mask + 1;
    if (latency < 0 || static_cast<std::uint64_t>(latency) >= size) {
        delayBySample(line, mask, start, from, to, n, latency);
        return;
    }
    const auto longest = static_cast<int32>(std::min<std::uint64_t>(size - static_cast<std::uint64_t>(latency), 1u << 30));
    // count samples between the line at `at` (wrapping at its end) and the piece
    auto into = [&](std::uint64_t at, const float* source, int32 count) {
        const auto first = static_cast<int32>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), size - (at & mask)));
        std::memcpy(line + (at & mask), source, sizeof(float) * static_cast<size_t>(first));
        std::memcpy(line, source + first, sizeof(float) * static_cast<size_t>(count - first));
    };
    auto outOf = [&](std::uint64_t at, float* target, int32 count) {
        const auto first = static_cast<int32>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), size - (at & mask)));
        std::memcpy(target, line + (at & mask), sizeof(float) * static_cast<size_t>(first));
        std::memcpy(target + first, line, sizeof(float) * static_cast<size_t>(count - first));
    };
    for (int32 done = 0; done < n;) {
        const int32 run = std::min(n - done, longest);
        const std::uint64_t t = start + static_cast<std::uint64_t>(done);
        into(t, from + done, run);
        outOf(t - static_cast<std::uint64_t>(latency), to + done, run);
        done += run;
    }
}
