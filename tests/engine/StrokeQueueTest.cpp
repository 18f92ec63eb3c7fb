// The queue of stroke descriptions from the audio thread to the editor's: a writer that finds it
// full drops the stroke and goes on, and the reader gets every stroke it took whole and in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "trigger/engine/StrokeQueue.h"

namespace {

constexpr int kFeatures = StrokeQueue::kFeatures;

// Stroke k carries k in every entry, so that a stroke torn between two writes shows.
bool pushNumbered(StrokeQueue& queue, std::uint32_t k) {
    float features[kFeatures];
    for (float& f : features) f = static_cast<float>(k);
    return queue.push(features, static_cast<float>(k) + 0.5f);
}

bool isWhole(const StrokeQueue::Stroke& stroke, std::uint32_t k) {
    for (float f : stroke.features)
        if (f != static_cast<float>(k)) return false;
    return stroke.strength == static_cast<float>(k) + 0.5f;
}

}  // namespace

TEST(StrokeQueue, AFullQueueDropsTheNewestAndKeepsWhatItHolds) {
    StrokeQueue queue;
    for (std::uint32_t k = 0; k < StrokeQueue::kCapacity; ++k) ASSERT_TRUE(pushNumbered(queue, k)) << k;
    EXPECT_FALSE(pushNumbered(queue, 9999));
    EXPECT_FALSE(pushNumbered(queue, 9998));
    EXPECT_EQ(queue.droppedCount(), 2u);
    StrokeQueue::Stroke stroke;
    // Room for one again after one is taken, and the order holds across the ring's end.
    ASSERT_TRUE(queue.pop(stroke));
    EXPECT_TRUE(isWhole(stroke, 0));
    EXPECT_TRUE(pushNumbered(queue, StrokeQueue::kCapacity));
    for (std::uint32_t k = 1; k <= StrokeQueue::kCapacity; ++k) {
        ASSERT_TRUE(queue.pop(stroke)) << k;
        EXPECT_TRUE(isWhole(stroke, k)) << k;
    }
    EXPECT_FALSE(queue.pop(stroke));
    // The reader passes over what is there; what comes after arrives.
    for (std::uint32_t k = 0; k < 10; ++k) pushNumbered(queue, k);
    queue.clear();
    EXPECT_FALSE(queue.pop(stroke));
    pushNumbered(queue, 77);
    ASSERT_TRUE(queue.pop(stroke));
    EXPECT_TRUE(isWhole(stroke, 77));
}

// A writer that never waits against a reader that lags now and then: each stroke taken is whole and
// later than the one before, and each one written is either taken or counted as dropped.
TEST(StrokeQueue, AWriterThatNeverWaitsAndAReaderOnAnotherThread) {
    StrokeQueue queue;
    constexpr std::uint32_t kTotal = 200000;
    std::atomic<bool> done{false};
    std::uint32_t pushed = 0;
    std::thread writer([&] {
        for (std::uint32_t k = 0; k < kTotal; ++k) pushed += pushNumbered(queue, k) ? 1 : 0;
        done.store(true, std::memory_order_release);
    });
    std::uint32_t taken = 0, last = 0;
    bool any = false, torn = false, backwards = false;
    StrokeQueue::Stroke stroke;
    // The reader starts late: the writer fills the queue meanwhile and goes on dropping.
    while (queue.droppedCount() == 0 && !done.load(std::memory_order_acquire)) std::this_thread::yield();
    for (std::uint32_t round = 0;; ++round) {
        const bool finished = done.load(std::memory_order_acquire);
        while (queue.pop(stroke)) {
            const auto k = static_cast<std::uint32_t>(stroke.strength);
            torn = torn || !isWhole(stroke, k);
            backwards = backwards || (any && k <= last);
            any = true;
            last = k;
            ++taken;
        }
        if (finished) break;
        if (round % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(taken, pushed);
    EXPECT_EQ(taken + queue.droppedCount(), kTotal);
    EXPECT_GT(queue.droppedCount(), 0u);
}
