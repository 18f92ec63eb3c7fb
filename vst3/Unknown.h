// Reference counting and interface lookup for the objects this code base hands across the VST 3
// interface, on either side of it.
#pragma once

#include <atomic>

#include "vst3/Base.h"

namespace vst3 {

// Answers a queryInterface for interface I when iid names it: the pointer of I's base in self (Via
// picks the path to it where self has several), with a reference added.
template <class I, class Via = I, class Self>
bool offer(Self* self, const char* iid, void** obj) {
    if (!I::iid.is(iid)) return false;
    *obj = static_cast<I*>(static_cast<Via*>(self));
    self->addRef();
    return true;
}

// The count of an object that deletes itself with its last reference. New objects start at 1, for
// whoever made them.
class RefCount {
public:
    uint32 add() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The new count; 0 means the caller deletes the object.
    uint32 drop() { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<uint32> count{1};
};

// A reference owned by this side: released when replaced or destroyed.
template <class I>
class Owned {
public:
    Owned() = default;
    ~Owned() { reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    // Takes a pointer that already carries a reference for us.
    void adopt(I* taken) {
        reset();
        pointer = taken;
    }
    // Keeps a borrowed pointer, adding a reference of our own.
    void keep(I* borrowed) {
        if (borrowed) borrowed->addRef();
        adopt(borrowed);
    }
    void reset() {
        if (pointer) pointer->release();
        pointer = nullptr;
    }
    I* get() const { return pointer; }
    I* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

private:
    I* pointer = nullptr;
};

// Asks object for interface I; null when it has none. The result carries a reference.
template <class I>
I* ask(FUnknown* object) {
    void* obj = nullptr;
    if (!object || object->queryInterface(I::iid.bytes, &obj) != kResultOk) return nullptr;
    return static_cast<I*>(obj);
}

}  // namespace vst3
