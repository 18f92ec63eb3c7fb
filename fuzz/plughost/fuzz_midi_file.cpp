// plughost's Standard MIDI File reader on bytes from the fuzzer, as --midi hands it a file: it must
// read nothing past the end, and what it accepts must be channel messages in time order at times a
// render can place.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/plughost/MidiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the size given, so that a read past its end is one the sanitizer sees.
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<plughost::TimedMidi> messages;
    std::string error;
    plughost::MidiTrackCount tracks;
    if (!plughost::readMidiFile(bytes, messages, &error, &tracks)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (tracks.held > tracks.declared) __builtin_trap();
    double last = 0.0;
    for (const plughost::TimedMidi& m : messages) {
        if (!std::isfinite(m.seconds) || m.seconds < 0.0) __builtin_trap();
        if (m.bytes[0] < 0x80 || m.bytes[0] >= 0xF0 || (m.bytes[1] & 0x80) || (m.bytes[2] & 0x80)) __builtin_trap();
        // Ticks are sorted, and a tempo map only moves time forward.
        if (m.seconds < last) __builtin_trap();
        last = m.seconds;
    }
    return 0;
}
