// A value the plug-in may store from its own thread (host automation reaches the editor's
// setParameter on whatever thread made it) while the editor's thread draws. Read and written
// whole; it converts to and from its plain type so controls use it as one.
#pragma once

#include <atomic>

template <typename T>
class SharedValue {
public:
    SharedValue(T initial = T()) : stored(initial) {}
    SharedValue(const SharedValue& other) : stored(other.load()) {}
    SharedValue& operator=(const SharedValue& other) {
        store(other.load());
        return *this;
    }
    SharedValue& operator=(T v) {
        store(v);
        return *this;
    }
    operator T() const { return load(); }
    SharedValue& operator+=(T v) {
        store(load() + v);
        return *this;
    }
    SharedValue& operator-=(T v) {
        store(load() - v);
        return *this;
    }
    T load() const { return stored.load(std::memory_order_relaxed); }
    void store(T v) { stored.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> stored;
};
