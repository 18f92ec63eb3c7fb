/*
 * Converts text between UTF-8 and the interface's fixed UTF-16 arrays, and fills its 8-bit fields.
 * Towards the interface, copyUtf16 takes one code point at a time from decodeUtf8 and writes one
 * or two units; the other way, toUtf8 joins surrogate pairs and encodes through appendUtf8.
 * Malformed input turns into a replacement character and excess text is cut, so neither is
 * reported to the caller.
 */
#include "vst3/Text.h"

namespace vst3 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[at], and the bytes it takes; a byte that starts no well-formed sequence
// takes one byte and reads as the replacement.
char32_t decodeUtf8(const unsigned char* text, int& length) {
    const unsigned char lead = text[0];
    // Stays 1 on every failure path, so the caller moves past one bad byte and tries again at the
    // next.
    length = 1;
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t code = 0;
    // The lead byte's high bits give the number of continuation bytes. For E2 82 AC, extra is 2
    // and code goes 0x2, 0x82, 0x20AC.
    if ((lead & 0xE0) == 0xC0) extra = 1, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) extra = 2, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) extra = 3, code = lead & 0x07;
    else return kReplacement;
    for (int i = 1; i <= extra; ++i) {
        if ((text[i] & 0xC0) != 0x80) return kReplacement;  // also stops at the terminator
        code = (code << 6) | (text[i] & 0x3F);
    }
    // Indexed by extra, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach.
    static const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    length = 1 + extra;
    return code;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

void copyUtf16(char16* destination, int room, const char* utf8) {
    if (!destination || room <= 0) return;
    int at = 0;
    const auto* text = reinterpret_cast<const unsigned char*>(utf8 ? utf8 : "");
    while (*text) {
        int length = 0;
        const char32_t code = decodeUtf8(text, length);
        const int units = code >= 0x10000 ? 2 : 1;
        // One unit stays reserved for the terminator, and a pair is written whole or not at all:
        // with room 4 and two units used, 2 + 2 > 3 ends the copy.
        if (at + units > room - 1) break;
        if (units == 2) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            destination[at++] = static_cast<char16>(0xD800 + ((code - 0x10000) >> 10));
            destination[at++] = static_cast<char16>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            destination[at++] = static_cast<char16>(code);
        }
        text += length;
    }
    destination[at] = 0;
}

std::string toUtf8(const char16* text, int room) {
    std::string out;
    if (!text) return out;
    // The bound comes before the read, so a full array without a terminator is not overrun.
    for (int i = 0; i < room && text[i]; ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < room && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            code = kReplacement;
        }
        appendUtf8(out, code);
    }
    return out;
}

// A null text gives an empty string. Bytes after the terminator keep their old contents.
void copyAscii(char8* destination, int room, const char* text) {
    if (!destination || room <= 0) return;
    int at = 0;
    for (; text && text[at] && at < room - 1; ++at) destination[at] = text[at];
    destination[at] = 0;
}

}  // namespace vst3
