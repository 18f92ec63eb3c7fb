// What the editor did, on its way from the main thread to the host: gestures and values in the order
// they happened, handed over without a lock to whichever of process and flush runs next (the two
// never run at once). While the queue is full the main thread keeps, per parameter, the latest value
// and a gesture's end, and queues them first once there is room again, so that the host still ends
// where the plug-in is and in the order it got there; a gesture begun while full is left out with its
// end.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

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
    explicit EditQueue(int32 parameterCount) : held(static_cast<std::size_t>(parameterCount)) {}

    // The main thread.
    void push(const Edit& edit) {
        if (edit.index < 0 || edit.index >= static_cast<int32>(held.size())) return;
        Held& h = held[static_cast<std::size_t>(edit.index)];
        if (edit.kind == Edit::Kind::end && h.droppedBegins > 0) {
            --h.droppedBegins;  // its begin was left out
            return;
        }
        pushHeld();
        if (anyHeld || !tryPush(edit)) hold(h, edit);
    }
    // The main thread, now and then: what was held waits for room no longer than it must.
    void pushHeld() {
        if (!anyHeld) return;
        anyHeld = false;
        for (std::size_t i = 0; i < held.size(); ++i) {
            Held& h = held[i];
            const auto index = static_cast<int32>(i);
            if (h.hasValue && tryPush({Edit::Kind::value, index, h.value})) h.hasValue = false;
            if (!h.hasValue && h.end && tryPush({Edit::Kind::end, index, 0.0f})) h.end = false;
            if (h.hasValue || h.end) anyHeld = true;
        }
    }

    // The consumer: the audio thread while processing, else the main thread.
    template <typename Take>
    void drain(Take&& take) {
        const std::uint32_t tail = written.load(std::memory_order_acquire);
        std::uint32_t head = read.load(std::memory_order_relaxed);
        for (; head != tail; ++head) take(edits[head % kCapacity]);
        read.store(head, std::memory_order_release);
    }
    bool empty() const { return written.load(std::memory_order_acquire) == read.load(std::memory_order_acquire); }
    // The main thread: edits wait for room.
    bool holding() const { return anyHeld; }

private:
    struct Held {
        bool hasValue = false;
        float value = 0.0f;
        bool end = false;
        int droppedBegins = 0;
    };

    bool tryPush(const Edit& edit) {
        const std::uint32_t tail = written.load(std::memory_order_relaxed);
        if (tail - read.load(std::memory_order_acquire) >= kCapacity) return false;
        edits[tail % kCapacity] = edit;
        written.store(tail + 1, std::memory_order_release);
        return true;
    }

    void hold(Held& h, const Edit& edit) {
        anyHeld = true;
        switch (edit.kind) {
            case Edit::Kind::begin: ++h.droppedBegins; break;
            case Edit::Kind::value:
                h.hasValue = true;
                h.value = edit.value;
                break;
            case Edit::Kind::end: h.end = true; break;
        }
    }

    static constexpr std::uint32_t kCapacity = 1024;
    std::array<Edit, kCapacity> edits{};
    std::atomic<std::uint32_t> written{0};
    std::atomic<std::uint32_t> read{0};
    // The main thread's own.
    std::vector<Held> held;
    bool anyHeld = false;
};

}  // namespace clapadapter
