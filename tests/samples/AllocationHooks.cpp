/*
 * Replaces the program's array new and delete with malloc and free, noting the largest size
 * granted and refusing a chosen one.
 */
#include "tests/samples/AllocationHooks.h"

#include <cstdlib>
#include <new>

std::size_t largestAllocation = 0;
std::size_t failingAllocationSize = 0;
int allocationsBeforeFailure = 0;

namespace {
bool fails(std::size_t size) {
    if (size != failingAllocationSize) return false;
    // Starting from 1, the first matching request passes and the second fails.
    return allocationsBeforeFailure-- <= 0;
}
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (fails(size)) return nullptr;
    if (size > largestAllocation) largestAllocation = size;
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) {
    if (!fails(size)) {
        if (size > largestAllocation) largestAllocation = size;
        if (void* p = std::malloc(size ? size : 1)) return p;
    }
    throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
