// The one lock of the plug-ins: held only for a few steps by threads that may wait, and only ever
// tried on the audio thread, which never waits for it.
#pragma once

#include <atomic>
#include <thread>

class SpinLock {
public:
    // Sequentially consistent, so that a thread that leaves work pending after a failed tryLock can
    // rely on the holder seeing it after it unlocks.
    void lock() const {
        while (taken.exchange(true)) std::this_thread::yield();
    }
    bool tryLock() const { return !taken.exchange(true); }
    void unlock() const { taken.store(false); }

private:
    mutable std::atomic<bool> taken{false};
};

// A SpinLock held for a scope.
class SpinLockScope {
public:
    explicit SpinLockScope(const SpinLock& lock) : lock(lock) { lock.lock(); }
    ~SpinLockScope() { lock.unlock(); }
    SpinLockScope(const SpinLockScope&) = delete;
    SpinLockScope& operator=(const SpinLockScope&) = delete;

private:
    const SpinLock& lock;
};

// One try of a SpinLock, for the audio thread: held() says whether it got it, and it lets go only then.
class SpinLockTryScope {
public:
    explicit SpinLockTryScope(const SpinLock& lock) : lock(lock), taken(lock.tryLock()) {}
    ~SpinLockTryScope() {
        if (taken) lock.unlock();
    }
    SpinLockTryScope(const SpinLockTryScope&) = delete;
    SpinLockTryScope& operator=(const SpinLockTryScope&) = delete;
    bool held() const { return taken; }

private:
    const SpinLock& lock;
    const bool taken;
};
