// Stroke descriptions on their way from the audio thread, which describes the hits it finds, to the
// editor's thread, which learns from them: a ring of fixed capacity with one writer and one reader.
// Neither ever waits or allocates. A stroke that finds the ring full is dropped and counted, so that
// a reader that falls behind costs the strokes that came too late and never the audio thread's time.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "trigger/engine/StrokeFingerprint.h"

class StrokeQueue {
public:
    static constexpr std::uint32_t kCapacity = 256;  // a power of two
    static constexpr int kFeatures = StrokeFingerprint::kFeatures;

    struct Stroke {
        float features[kFeatures];
        float strength;
    };

    // The writer: false, and the stroke dropped, when the ring is full.
    bool push(const float* features, float strength) {
        const std::uint32_t at = written.load(std::memory_order_relaxed);
        // Acquired, so that the reader's copy of the slot is done before it is written again.
        if (at - taken.load(std::memory_order_acquire) >= kCapacity) {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        Stroke& slot = slots[at & (kCapacity - 1)];
        std::memcpy(slot.features, features, sizeof slot.features);
        slot.strength = strength;
        written.store(at + 1, std::memory_order_release);
        return true;
    }

    // The reader: the oldest stroke not yet taken; false when there is none.
    bool pop(Stroke& out) {
        const std::uint32_t at = taken.load(std::memory_order_relaxed);
        if (at == written.load(std::memory_order_acquire)) return false;
        out = slots[at & (kCapacity - 1)];
        taken.store(at + 1, std::memory_order_release);
        return true;
    }

    // The reader: no stroke waits to be taken.
    bool empty() const { return taken.load(std::memory_order_relaxed) == written.load(std::memory_order_acquire); }

    // The reader: passes over every stroke written so far.
    void clear() { taken.store(written.load(std::memory_order_acquire), std::memory_order_release); }

    // Strokes the writer found no room for, since the start.
    std::uint32_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }

private:
    Stroke slots[kCapacity] = {};
    std::atomic<std::uint32_t> written{0}, taken{0}, dropped{0};
};
