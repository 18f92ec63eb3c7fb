// The CLAP binary interface, declared here from its published layouts, numbers and rules: the basic
// types every record uses. Each record is checked after its declaration for the three targets we
// build (32-bit and 64-bit Windows, x86_64 Linux), so that a host finds every field where it looks.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function crossing the interface uses the C convention; 32-bit x86 says so explicitly, so
// that no compiler default of another convention can creep in.
#if defined(__i386__) && !defined(__x86_64__)
#define CLAP_CALL __attribute__((cdecl))
#else
#define CLAP_CALL
#endif

// True on the 64-bit targets: the layouts below differ only in the size of a pointer.
constexpr bool kClapWide = sizeof(void*) == 8;

using clap_id = std::uint32_t;
constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;

// Capacities of the fixed text fields, the terminating zero included.
constexpr std::size_t CLAP_NAME_SIZE = 256;
constexpr std::size_t CLAP_PATH_SIZE = 1024;

struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
static_assert(sizeof(clap_version) == 12 && alignof(clap_version) == 4);

// The version we declare. A host built against any 1.x loads it; 0.x were development versions.
constexpr clap_version kClapVersion = {1, 2, 10};
constexpr bool clapVersionIsCompatible(const clap_version& v) { return v.major >= 1; }

// Beat and seconds time: fixed point, value times 2^31.
using clap_beattime = std::int64_t;
using clap_sectime = std::int64_t;
constexpr double CLAP_BEATTIME_FACTOR = 2147483648.0;
constexpr double CLAP_SECTIME_FACTOR = 2147483648.0;
