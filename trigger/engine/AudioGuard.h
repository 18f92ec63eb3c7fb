// Keeps the audio thread and the other threads out of the slots and voices at the same time,
// without ever making the audio thread wait.
//
// The audio thread tries to enter once per block; when another thread is inside, that block is
// played without touching slots or voices. Other threads enter by waiting for the audio thread's
// block to end, change what they must in one step, leave, and release replaced memory only after
// leaving: by then the audio thread cannot be reading it. While the host processes, only a change of
// the sample set enters: a parameter change leaves its side effects for the audio thread to apply at
// the start of its next block, so that automation never costs a block its voices.
#pragma once

#include <atomic>

#include "core/SpinLock.h"

// The guard is the one spin lock: the audio thread only tries it, once per block.
using AudioGuard = SpinLock;
using AudioGuardTryScope = SpinLockTryScope;

// A float that one thread writes whole and another reads, where a stale value is harmless: the
// audio thread reads parameters once per block while the host or the editor may be setting them.
class RelaxedFloat {
public:
    constexpr explicit RelaxedFloat(float initial = 0.0f) : value(initial) {}
    operator float() const { return value.load(std::memory_order_relaxed); }
    RelaxedFloat& operator=(float newValue) {
        value.store(newValue, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<float> value;
};

// A float of the program record that two threads may reach at once: MIDI controllers and automation
// change parameters on the audio thread while the host or the editor changes them on theirs. The
// record keeps its plain layout (its bytes are the chunk); these access one field whole.
inline float loadShared(const float& field) {
    return std::atomic_ref<float>(const_cast<float&>(field)).load(std::memory_order_relaxed);
}
inline void storeShared(float& field, float value) {
    std::atomic_ref<float>(field).store(value, std::memory_order_relaxed);
}
