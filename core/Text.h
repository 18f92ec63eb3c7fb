// Text a core hands out: a parameter's display or label, a name, cut to the room a host gives.
#pragma once

namespace core {

// Room of a parameter's display and label, and of a long display ("dynastack"), without the terminator.
constexpr int kDisplayRoom = 8;
constexpr int kLongDisplayRoom = 15;
constexpr int kNameRoom = 15;     // a parameter's name
constexpr int kProgramNameRoom = 24;

// Writes source into destination (room characters plus the terminator), cutting what does not fit.
inline void copyText(char* destination, const char* source, int room) {
    int i = 0;
    if (source)
        for (; i < room && source[i]; ++i) destination[i] = source[i];
    destination[i] = 0;
}

}  // namespace core
