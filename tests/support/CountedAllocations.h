// The allocations of this test binary, counted while `counting` is set: it replaces malloc and
// operator new, forwarding to glibc, so that a test can see that the audio thread allocates nothing.
// Where the allocator cannot be replaced (the sanitizers bring their own), COUNT_ALLOCATIONS is 0
// and nothing is counted.
#pragma once

#include <atomic>

// The sanitizers bring their own allocator, and glibc is what we can forward to.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define COUNT_ALLOCATIONS 0
#endif
#endif
#if !defined(COUNT_ALLOCATIONS) && defined(__GLIBC__)
#define COUNT_ALLOCATIONS 1
#endif
#ifndef COUNT_ALLOCATIONS
#define COUNT_ALLOCATIONS 0
#endif

extern std::atomic<bool> counting;
extern std::atomic<long> allocations;
