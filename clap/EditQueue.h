// What the editor did, on its way from the main thread to the host: gestures and values in the order
// they happened, handed over without a lock to whichever of process and flush runs next (the two
// never run at once). When the queue is full the host is later sent every parameter's value, so
// that what it records ends where the plug-in is.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/Types.h"

namespace clapadapter {

struct Edit {
    enum class Kind : std::uint8_t { begin, value, end };
    Kind kind;
    int32 index;
    float value;
};

class EditQueue {
public:
    // The main thread.
    void push(const Edit& edit) {
        const std::uint32_t tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) >= kCapacity) {
            overflowed.store(true, std::memory_order_relaxed);
            return;
        }
        edits[tail % kCapacity] = edit;
        written.store(tail + 1, std::memory_order_release);
    }

    // The consumer: the audio thread while processing, else the main thread.
    template <typename Take>
    void drain(Take&& take) {
        const std::uint32_t tail = written.load(std::memory_order_acquire);
        std::uint32_t head = read.load(std::memory_order_relaxed);
        for (; head != tail; ++head) take(edits[head % kCapacity]);
        read.store(head, std::memory_order_release);
    }
    bool takeOverflow() { return overflowed.exchange(false, std::memory_order_relaxed); }
    bool empty() const {
        return written.load(std::memory_order_acquire) == read.load(std::memory_order_acquire) &&
               !overflowed.load(std::memory_order_relaxed);
    }

private:
    static constexpr std::uint32_t kCapacity = 1024;
    std::array<Edit, kCapacity> edits{};
    std::atomic<std::uint32_t> written{0};
    std::atomic<std::uint32_t> read{0};
    std::atomic<bool> overflowed{false};
};

}  // namespace clapadapter
