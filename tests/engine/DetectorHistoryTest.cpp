// The detector history's ring: one writer that never waits, one reader that gets the newest columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "trigger/engine/DetectorHistory.h"

namespace {

// At this rate a column is one sample, so that each push of one sample writes one column.
constexpr float kOneSamplePerColumn = 1.0f / DetectorHistory::kColumnSeconds;
constexpr std::uint32_t kCapacity = DetectorHistory::kCapacity;

// Column k carries k (modulo the peak's steps) as its peak.
void writeColumns(DetectorHistory& history, std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t k = first; k < first + count; ++k) {
        const float x = static_cast<float>(k % 32767u) / DetectorHistory::kSteps;
        history.push(&x, 1, 1.0f, 0.0f, kOneSamplePerColumn);
    }
}

std::uint32_t numberOf(std::uint32_t word) { return word & 0x7FFFu; }

std::vector<std::uint32_t> readAll(DetectorHistory& history, int max) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(max));
    out.resize(static_cast<std::size_t>(history.read(out.data(), max)));
    for (std::uint32_t& word : out) word = numberOf(word);
    return out;
}

std::vector<std::uint32_t> range(std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t k = first; k < first + count; ++k) v.push_back(k % 32767u);
    return v;
}

}  // namespace

TEST(DetectorHistory, ReaderGetsEachColumnOnceInOrderAcrossTheWrap) {
    DetectorHistory history;
    std::uint32_t written = 0;
    // Steps of 300 cross the end of the ring several times.
    for (int round = 0; round < 10; ++round) {
        writeColumns(history, written, 300);
        EXPECT_EQ(readAll(history, 2000), range(written, 300)) << round;
        written += 300;
    }
    EXPECT_TRUE(readAll(history, 2000).empty());
    EXPECT_EQ(history.writtenCount(), written);
}

TEST(DetectorHistory, OverrunKeepsTheNewestCapacityAndAShortReaderTheNewestItAsked) {
    struct Case {
        std::uint32_t before, written;  // columns read before, then written unread
        int max;
        std::uint32_t first, count;  // the columns the read returns
    };
    const Case cases[] = {
        // The writer lapped the reader: the newest but one ring's worth, since the oldest slot may be
        // the one the writer is overwriting.
        {0, kCapacity + 500, 5000, 501, kCapacity - 1},
        {0, 3 * kCapacity + 7, 5000, 2 * kCapacity + 8, kCapacity - 1},
        {100, kCapacity - 1, 5000, 100, kCapacity - 1},  // as full as it gets: nothing lost
        {0, 800, 235, 565, 235},                 // the reader wants only the newest 235
    };
    for (const Case& c : cases) {
        DetectorHistory history;
        writeColumns(history, 0, c.before);
        readAll(history, 5000);
        writeColumns(history, c.before, c.written);
        EXPECT_EQ(readAll(history, c.max), range(c.first, c.count)) << c.before << " " << c.written;
        EXPECT_TRUE(readAll(history, c.max).empty());
    }
}

TEST(DetectorHistory, FoldsSamplesIntoColumnsWithTheirPeakTheHitsAndTheHold) {
    DetectorHistory history;
    const float rate = 8000.0f;  // 100 samples a column
    std::vector<float> quiet(100, 0.001f), loud(50, -0.2f), nan(30, std::nanf(""));
    // Column 0: quiet; column 1: a hit begins, scaled by 2 to 0.4; column 2 held; column 3 a NaN, no hit.
    history.push(quiet.data(), 100, 2.0f, 0.0f, rate);
    history.push(loud.data(), 50, 2.0f, 0.4f, rate);
    history.push(quiet.data(), 50, 2.0f, 0.4f, rate);
    history.push(quiet.data(), 100, 2.0f, 0.4f, rate);
    history.push(nan.data(), 30, 2.0f, 0.0f, rate);
    history.push(quiet.data(), 70, 2.0f, 0.0f, rate);
    history.push(quiet.data(), 99, 2.0f, 0.0f, rate);  // not a whole column yet
    std::uint32_t words[8];
    ASSERT_EQ(history.read(words, 8), 4);
    EXPECT_NEAR(DetectorHistory::peakOf(words[0]), 0.002f, 1e-4f);
    EXPECT_EQ(words[0] & (DetectorHistory::kHitStart | DetectorHistory::kHeld), 0u);
    EXPECT_NEAR(DetectorHistory::peakOf(words[1]), 0.4f, 1e-4f);
    EXPECT_NEAR(DetectorHistory::hitPeakOf(words[1]), 0.4f, 1e-4f);
    EXPECT_EQ(words[1] & (DetectorHistory::kHitStart | DetectorHistory::kHeld), DetectorHistory::kHitStart | DetectorHistory::kHeld);
    EXPECT_EQ(words[2] & (DetectorHistory::kHitStart | DetectorHistory::kHeld), DetectorHistory::kHeld);
    EXPECT_NEAR(DetectorHistory::peakOf(words[3]), 0.002f, 1e-4f);
    EXPECT_EQ(words[3] & (DetectorHistory::kHitStart | DetectorHistory::kHeld), 0u);
    // A column begun at a higher rate ends at the first sample at a lower one, and the rest of
    // the samples fill columns of the lower rate.
    history.push(quiet.data(), 1, 2.0f, 0.0f, rate);
    std::vector<float> many(1000, 0.001f);
    history.push(quiet.data(), 60, 2.0f, 0.0f, rate * 4.0f);
    history.push(many.data(), 1000, 2.0f, 0.0f, rate / 4.0f);  // 25 samples a column, 24 left over
    EXPECT_EQ(history.writtenCount(), 4u + 1u + 1u + 39u);
    EXPECT_EQ(history.read(words, 8), 8);
    // Loud beyond full scale is full scale.
    DetectorHistory loudHistory;
    std::vector<float> over(100, 3.0f);
    loudHistory.push(over.data(), 100, 1.0f, 0.0f, rate);
    ASSERT_EQ(loudHistory.read(words, 8), 1);
    EXPECT_EQ(DetectorHistory::peakOf(words[0]), 1.0f);
}

// A stroke that "Match" refused is marked, at its peak, in the column where the push that holds it
// begins, as a hit would be; where a hit began too the column shows the hit; a word packed without
// a refusal reads as none.
TEST(DetectorHistory, RefusedStrokesAreMarkedApartFromHits) {
    DetectorHistory history;
    const float rate = 8000.0f;  // 100 samples a column
    std::vector<float> quiet(100, 0.001f);
    history.push(quiet.data(), 60, 1.0f, 0.0f, rate);
    history.refuse(0.3f);
    history.refuse(0.2f);                               // the highest of a column counts
    history.push(quiet.data(), 60, 1.0f, 0.0f, rate);  // column 0 ends, with the refusal
    history.push(quiet.data(), 80, 1.0f, 0.0f, rate);  // column 1: nothing
    history.refuse(0.25f);
    history.push(quiet.data(), 60, 1.0f, 0.5f, rate);  // column 2: a hit and a refusal
    history.push(quiet.data(), 100, 1.0f, 0.0f, rate);
    std::uint32_t words[8];
    ASSERT_EQ(history.read(words, 8), 3);
    EXPECT_NEAR(DetectorHistory::refusedPeakOf(words[0]), 0.3f, 1e-4f);
    EXPECT_EQ(words[0] & (DetectorHistory::kHitStart | DetectorHistory::kHeld), 0u);
    EXPECT_NEAR(DetectorHistory::peakOf(words[0]), 0.001f, 1e-4f);
    EXPECT_EQ(DetectorHistory::refusedPeakOf(words[1]), 0.0f);
    EXPECT_EQ(words[1], DetectorHistory::pack(0.001f, false, 0.0f, false));
    EXPECT_NE(words[2] & DetectorHistory::kHitStart, 0u);
    EXPECT_NEAR(DetectorHistory::hitPeakOf(words[2]), 0.5f, 1e-4f);
    EXPECT_EQ(DetectorHistory::refusedPeakOf(words[2]), 0.0f);
    for (const std::uint32_t word : {DetectorHistory::pack(0.9f, true, 0.8f, true), DetectorHistory::pack(0.9f, false, 0.8f, true)})
        EXPECT_EQ(DetectorHistory::refusedPeakOf(word), 0.0f) << word;
}

// A column's peak is the highest magnitude wherever it lies in the column and however the pushes
// cut it, and a NaN beside it never raises or hides it.
TEST(DetectorHistory, ColumnPeakIsTheHighestMagnitudeWhereverItLies) {
    const float rate = 8000.0f;  // 100 samples a column
    for (int at = 0; at < 100; at += 7) {
        for (int cut : {1, 5, 8, 37, 100}) {
            std::vector<float> column(100, 0.01f);
            for (int k = 0; k < 100; k += 9) column[k] = std::nanf("");
            column[at] = -0.3f;
            if (at + 1 < 100) column[at + 1] = 0.29f;
            DetectorHistory history;
            for (int first = 0; first < 100; first += cut)
                history.push(column.data() + first, std::min(cut, 100 - first), 2.0f, 0.0f, rate);
            std::uint32_t word = 0;
            ASSERT_EQ(history.read(&word, 1), 1);
            EXPECT_EQ(word, DetectorHistory::pack(0.6f, false, 0.0f, false)) << "at " << at << " cut " << cut;
        }
    }
}

// A reader that takes what is there while the writer runs on gets only whole columns of the
// writer's, in order, with gaps only where it fell more than the capacity behind.
TEST(DetectorHistory, ThreadReaderBehindTheWriterSeesOrderedColumns) {
    DetectorHistory history;
    constexpr std::uint32_t kTotal = 400000;
    // The columns carry their number modulo 32767, so the test's writer (not the ring's) keeps within
    // 20000 columns of what the reader has asked for: far enough to overrun the ring again and
    // again, near enough that a jump forward never looks like one back.
    constexpr std::uint32_t kMostAhead = 20000;
    std::atomic<std::uint32_t> readerAt{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::uint32_t k = 0; k < kTotal; ++k) {
            while (k - readerAt.load(std::memory_order_acquire) > kMostAhead) std::this_thread::yield();
            writeColumns(history, k, 1);
        }
        done.store(true, std::memory_order_release);
    });
    std::vector<std::uint32_t> words(kCapacity);
    std::uint32_t last = 0, seen = 0;
    bool first = true, finished = false;
    while (!finished) {
        finished = done.load(std::memory_order_acquire);
        readerAt.store(history.writtenCount(), std::memory_order_release);
        const int count = history.read(words.data(), static_cast<int>(kCapacity));
        for (int k = 0; k < count; ++k) {
            const std::uint32_t number = numberOf(words[k]);
            if (!first) {
                const std::uint32_t step = (number + 32767u - last) % 32767u;
                ASSERT_GE(step, 1u);
                ASSERT_LE(step, 32767u - kCapacity);  // forward, never back
            }
            first = false;
            last = number;
            ++seen;
        }
    }
    writer.join();
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(last, (kTotal - 1) % 32767u);  // the newest column always arrives
}

// An editor apart from the audio: the columns one history gave its reader, appended to another's,
// reach that one's reader word for word, hits included, in pieces and across the wrap.
TEST(DetectorHistory, ColumnsAppendedFromAnotherHistoryReadBackWordForWord) {
    DetectorHistory audio, shown;
    std::vector<std::uint32_t> sent, received;
    for (std::uint32_t k = 0; k < kCapacity + 300; ++k) {
        const float x = static_cast<float>(k % 97u) / 100.0f;
        audio.push(&x, 1, 1.0f, k % 50u < 5u ? 0.5f : 0.0f, kOneSamplePerColumn);
        if (k % 7u != 6u) continue;
        std::uint32_t words[16];
        const int count = audio.read(words, 16);
        sent.insert(sent.end(), words, words + count);
        shown.append(words, count);
        std::uint32_t back[16];
        const int got = shown.read(back, 16);
        received.insert(received.end(), back, back + got);
    }
    ASSERT_EQ(sent.size(), kCapacity + 300 - (kCapacity + 300) % 7);
    EXPECT_EQ(received, sent);
    EXPECT_GT(std::count_if(sent.begin(), sent.end(), [](std::uint32_t w) { return (w & DetectorHistory::kHitStart) != 0; }), 20);
}
