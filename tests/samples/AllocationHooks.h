// Array allocations of the test binary, watched: the largest since a reset, so that a test can see
// that a size field was not believed, and one size that fails, so that a test can see what a reader or
// a slot does when memory runs out.
#pragma once

#include <cstddef>

extern std::size_t largestAllocation;
// new[] of exactly this many bytes fails (nothrow: null; otherwise bad_alloc); 0 for none.
extern std::size_t failingAllocationSize;
// How many allocations of that size still succeed before they fail.
extern int allocationsBeforeFailure;
