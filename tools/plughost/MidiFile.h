// MIDI for offline renders: a Standard MIDI File reader and the --note shorthand, both giving
// channel messages at times in seconds, and a writer for the MIDI a plug-in sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

struct TimedMidi {
    double seconds;
    std::uint8_t bytes[3];  // status and up to two data bytes; unused ones are 0
};

// The track chunks a file's header declares and those it holds: fewer held means the file was cut.
struct MidiTrackCount {
    std::uint32_t declared = 0;
    std::uint32_t held = 0;
};

// Reads the channel messages of a Standard MIDI File (formats 0 and 1) with their times, following
// its tempo changes; messages at the same time keep the order of the tracks and of the file. False
// with a reason when the file is not one we can read; nothing is read past the end of the data.
// Tracks the header declares but the file does not hold are no error; tracks says how many.
bool readMidiFile(const std::vector<std::uint8_t>& data, std::vector<TimedMidi>& messages, std::string* error,
                  MidiTrackCount* tracks = nullptr);

// SECONDS:KEY:VELOCITY[:LENGTH] as a note on and the note off LENGTH seconds later (0.1 when not
// given). Keys 0 to 127, velocities 1 to 127. False with a reason for anything else.
bool parseNoteOption(const std::string& text, std::vector<TimedMidi>& messages, std::string* error);

// A channel message at a frame of the render.
struct FramedMessage {
    long long frame;
    std::uint8_t bytes[3];
};

// A Standard MIDI File of format 0 with 960 ticks per quarter note: a tempo event (the tempo in whole
// microseconds per quarter note), then the messages (in the order given, which must be by frame) at
// their frames, at the tempo the event states and the sample rate. A note still on at endFrame ends
// there, so that every note in the file has its end.
std::vector<std::uint8_t> writeMidiFile(const std::vector<FramedMessage>& messages, double sampleRate, double tempo,
                                        long long endFrame);

}  // namespace plughost
