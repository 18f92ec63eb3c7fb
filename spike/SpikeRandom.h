// Prickel's own pseudo-random source for humanize: one per instance, always started from the same
// seed, so that two renders of the same song give the same output on every platform.
#pragma once

#include <cstdint>

class SpikeRandom {
public:
    static constexpr int kMax = 32767;

    // 0..32767, the recurrence of the C standard's sample generator.
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fffu);
    }
    void reset() { state = 1; }

private:
    std::uint32_t state = 1;
};
