// MIDI input for offline renders: a Standard MIDI File reader and the --note shorthand, both giving
// channel messages at times in seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

struct TimedMidi {
    double seconds;
    std::uint8_t bytes[3];  // status and up to two data bytes; unused ones are 0
};

// Reads the channel messages of a Standard MIDI File (formats 0 and 1) with their times, following
// its tempo changes; messages at the same time keep the order of the tracks and of the file. False
// with a reason when the file is not one we can read; nothing is read past the end of the data.
bool readMidiFile(const std::vector<std::uint8_t>& data, std::vector<TimedMidi>& messages, std::string* error);

// SECONDS:KEY:VELOCITY[:LENGTH] as a note on and the note off LENGTH seconds later (0.1 when not
// given). Keys 0 to 127, velocities 1 to 127. False with a reason for anything else.
bool parseNoteOption(const std::string& text, std::vector<TimedMidi>& messages, std::string* error);

}  // namespace plughost
