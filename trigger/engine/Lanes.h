// Four floats in the lanes of one vector, for the few loops the compiler does not vectorise by itself:
// square roots, which it otherwise leaves to the library one at a time (for errno), and independent
// recursions run side by side. Each lane rounds exactly as the same scalar operation does, so a
// formula written once as a template gives the same bits on floats and on lanes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

typedef float Lanes __attribute__((vector_size(16)));
typedef std::int32_t LaneMask __attribute__((vector_size(16)));  // what comparing Lanes gives

inline Lanes lanes(float a, float b, float c, float d) { return Lanes{a, b, c, d}; }
inline Lanes loadLanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline LaneMask loadLanes(const std::int32_t* p) {
    LaneMask v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storeLanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
inline void storeLanes(std::int32_t* p, LaneMask v) { std::memcpy(p, &v, sizeof v); }

inline float magnitude(float x) { return std::fabs(x); }
inline float root(float x) { return std::sqrt(x); }
inline Lanes root(Lanes x) {
#if defined(__SSE__)
    return __builtin_ia32_sqrtps(x);
#else
    return Lanes{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
#endif
}

// |x|: the sign bit cleared, as std::fabs does.
inline Lanes magnitude(Lanes x) {
    LaneMask bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= 0x7fffffff;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// std::max(x, low) and std::min(x, high) lane by lane: the same comparison, so a NaN x stays NaN.
inline Lanes atLeast(Lanes x, Lanes low) {
#if defined(__SSE__)
    return __builtin_ia32_maxps(low, x);  // low > x ? low : x
#else
    return x < low ? low : x;
#endif
}
inline Lanes atMost(Lanes x, Lanes high) {
#if defined(__SSE__)
    return __builtin_ia32_minps(high, x);  // high < x ? high : x
#else
    return high < x ? high : x;
#endif
}

// The condition holds in every lane.
inline bool allLanes(LaneMask condition) {
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(condition)) == 0xf;
#else
    return (condition[0] & condition[1] & condition[2] & condition[3]) != 0;
#endif
}

// a where the condition holds, otherwise b.
inline float pick(bool condition, float a, float b) { return condition ? a : b; }
inline Lanes pick(LaneMask condition, Lanes a, Lanes b) { return condition ? a : b; }
inline std::int32_t pick(bool condition, std::int32_t a, std::int32_t b) { return condition ? a : b; }
inline LaneMask pick(LaneMask condition, LaneMask a, LaneMask b) { return condition ? a : b; }
