// Flushes denormal numbers to zero for the length of a block and restores the caller's setting.
// The filters and voices keep their own recursions out of denormals, but a host may hand in denormal
// input and a sample file may fade through them; on x86 each such operation costs a hundred cycles.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>
#define DRUMLET_HAS_MXCSR 1
#endif

class DenormalGuard {
public:
#ifdef DRUMLET_HAS_MXCSR
    // Flush to zero (bit 15) and denormals are zero (bit 6).
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~DenormalGuard() { _mm_setcsr(saved); }
#else
    DenormalGuard() = default;
#endif
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
#ifdef DRUMLET_HAS_MXCSR
    unsigned int saved;
#endif
};
