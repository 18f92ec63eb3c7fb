// The delay lines' copy in runs against the plain sample-at-a-time loop: the same line and the same
// output, bit for bit, over pieces that wrap around the ring, pieces longer than the ring less the
// latency, a latency of 0 and of all the ring but one sample, and the output written over the input.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "trigger/engine/DelayRun.h"

namespace {

struct Case {
    std::uint64_t size;  // of the ring
    int32 latency;
    std::vector<int32> pieces;
    bool inPlace;
};

}  // namespace

TEST(DelayRun, RunsGiveTheBitsOfASampleAtATime) {
    const Case cases[] = {
        {16, 5, {3, 7, 16, 1, 29, 4}, false},
        {16, 5, {3, 7, 16, 1, 29, 4}, true},
        {16, 0, {9, 16, 40}, false},
        {16, 15, {1, 2, 17, 33}, true},
        {1024, 441, {512, 512, 2048, 37, 1000}, false},
        {2048, 1920, {4096, 64, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.size << ", latency " << c.latency << (c.inPlace ? ", in place" : ""));
        std::vector<float> plainLine(c.size, 0.0f), runLine(c.size, 0.0f);
        std::uint64_t start = 3 * c.size - 7;  // a time whose first piece wraps
        std::uint32_t noise = 99;
        for (int32 n : c.pieces) {
            std::vector<float> in(static_cast<size_t>(n));
            for (float& x : in) {
                noise = noise * 1664525u + 1013904223u;
                x = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
            }
            std::vector<float> plain = in, runs = in;
            if (c.inPlace) {
                delayBySample(plainLine.data(), c.size - 1, start, plain.data(), plain.data(), n, c.latency);
                delayByRuns(runLine.data(), c.size - 1, start, runs.data(), runs.data(), n, c.latency);
            } else {
                std::vector<float> plainOut(in.size()), runOut(in.size());
                delayBySample(plainLine.data(), c.size - 1, start, in.data(), plainOut.data(), n, c.latency);
                delayByRuns(runLine.data(), c.size - 1, start, in.data(), runOut.data(), n, c.latency);
                plain = plainOut;
                runs = runOut;
            }
            EXPECT_EQ(runs, plain) << "piece of " << n << " at " << start;
            EXPECT_EQ(runLine, plainLine) << "piece of " << n << " at " << start;
            start += static_cast<std::uint64_t>(n);
        }
    }
}
