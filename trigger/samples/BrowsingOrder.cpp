#include "trigger/samples/BrowsingOrder.h"

#include <cstddef>
#include <cstring>

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char folded(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

int sign(int value) { return (value > 0) - (value < 0); }

// The two names compared by rule 1 alone: equal numbers and letters of another case do not count.
int compareFolded(const unsigned char* a, const unsigned char* b) {
    while (*a && *b) {
        if (isDigit(*a) && isDigit(*b)) {
            while (*a == '0') ++a;
            while (*b == '0') ++b;
            const unsigned char* aDigits = a;
            const unsigned char* bDigits = b;
            while (isDigit(*a)) ++a;
            while (isDigit(*b)) ++b;
            const std::size_t aCount = static_cast<std::size_t>(a - aDigits);
            const std::size_t bCount = static_cast<std::size_t>(b - bDigits);
            if (aCount != bCount) return aCount < bCount ? -1 : 1;
            if (const int digits = std::memcmp(aDigits, bDigits, aCount)) return sign(digits);
            continue;
        }
        // A digit against any other byte: no other byte lies within '0' to '9', so the digit's own
        // value places the whole run where its first digit would stand.
        const unsigned char fa = folded(*a);
        const unsigned char fb = folded(*b);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++a;
        ++b;
    }
    return (*a != 0) - (*b != 0);
}

}  // namespace

int compareBrowsingOrder(const char* a, const char* b) {
    if (const int byRule1 = compareFolded(reinterpret_cast<const unsigned char*>(a),
                                          reinterpret_cast<const unsigned char*>(b)))
        return byRule1;
    return sign(std::strcmp(a, b));
}
