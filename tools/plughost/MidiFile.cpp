/*
 * Turns Standard MIDI File bytes or a note option into channel messages timed in seconds, and
 * messages at render frames back into file bytes. Reading takes two passes: the track chunks are
 * first decoded into one list of ticked messages and one shared tempo map, and ticks become
 * seconds only after sorting, because a tempo change in one track governs the others too. Reading
 * failures return false and give their reason through an optional error string. Writing has no
 * failure result and clamps times and tempos to what the format can hold.
 */
#include "tools/plughost/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "tools/plughost/Options.h"

namespace plughost {

namespace {

// A reader over bytes that anyone may have written: every read checks what is left.
class ByteReader {
public:
    // Borrows the bytes without copying them, so the buffer must outlive the reader.
    ByteReader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool atEnd() const { return at >= size; }
    std::size_t left() const { return size - at; }
    bool byte(std::uint8_t& value) {
        if (at >= size) return false;
        value = data[at++];
        return true;
    }
    bool peek(std::uint8_t& value) const {
        if (at >= size) return false;
        value = data[at];
        return true;
    }
    // Checks for the whole number before taking any of it, so a failed read leaves both the
    // position and value unchanged. The bytes 01 E0 give 1 * 256 + 224 = 480.
    bool bigEndian(int bytes, std::uint32_t& value) {
        if (left() < static_cast<std::size_t>(bytes)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | data[at++];
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool varLength(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!byte(b)) return false;
            // The high bit marks that more bytes follow and the low seven carry the value: 81 48
            // gives 1 * 128 + 72 = 200.
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        // The fourth byte still announced another one, so the quantity is malformed.
        return false;
    }
    bool skip(std::uint32_t bytes) {
        if (left() < bytes) return false;
        at += bytes;
        return true;
    }
    const std::uint8_t* here() const { return data + at; }

private:
    const std::uint8_t* data;
    std::size_t size;
    // Never passes size, because each advance is checked first. left() depends on this: its
    // unsigned subtraction would otherwise wrap to a huge count.
    std::size_t at = 0;
};

// A message before its time in seconds can be known, which takes the tempo changes of all the
// tracks.
struct TickedMidi {
    std::uint64_t tick;
    std::uint8_t bytes[3];
};

// Expects a channel status, 0x80 to 0xEF; reader and writer both rule out system messages before
// calling. The channel is masked off, so 0xC5 counts as 0xC0 and takes one data byte.
int dataBytesOf(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Returns false so that callers can report and leave in one statement; a null error just drops the
// reason.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// One track chunk's events: channel messages into out, tempo changes into tempos (tick -> microseconds
// per quarter note).
bool readTrack(ByteReader track, std::vector<TickedMidi>& out, std::map<std::uint64_t, std::uint32_t>& tempos,
               std::string* error) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;
    while (!track.atEnd()) {
        std::uint32_t delta;
        if (!track.varLength(delta)) return fail(error, "a track ends inside an event time");
        // Event times are stored as distances from the previous event, so meta and sysex events
        // must advance the tick as well.
        tick += delta;
        std::uint8_t first;
        // Only peeked at, because under running status this byte is already the first data byte
        // and must remain for the loop below.
        if (!track.peek(first)) return fail(error, "a track ends after an event time");
        if (first == 0xFF) {  // meta event: type, length, data
            std::uint8_t type;
            std::uint32_t length;
            track.byte(first);
            if (!track.byte(type) || !track.varLength(length) || track.left() < length)
                return fail(error, "a meta event runs past its track");
            // The length was checked against the track above, so the three bytes can be read
            // directly: 07 A1 20 is 500000 microseconds, or 120 beats per minute. A later change
            // at the same tick replaces the earlier one.
            if (type == 0x51 && length == 3) {
                const std::uint8_t* p = track.here();
                tempos[tick] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            }
            track.skip(length);
            if (type == 0x2F) return true;  // end of track
            // Meta and sysex events cancel running status, so the next channel message has to
            // bring its own status byte.
            running = 0;
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {  // system exclusive: length and data, skipped
            std::uint32_t length;
            track.byte(first);
            if (!track.varLength(length) || !track.skip(length)) return fail(error, "a sysex event runs past its track");
            running = 0;
            continue;
        }
        TickedMidi message{tick, {0, 0, 0}};
        if (first & 0x80) {
            track.byte(first);
            if (first >= 0xF0) return fail(error, "a system message that a file may not hold");
            running = first;
        } else if (running == 0) {
            return fail(error, "data without a status byte");
        }
        // With running status, 90 3C 64 00 3E 64 is two note-ons: the second, after its zero event
        // time, takes 0x90 from the first.
        message.bytes[0] = running;
        for (int i = 0; i < dataBytesOf(running); ++i) {
            std::uint8_t value;
            if (!track.byte(value)) return fail(error, "a track ends inside a message");
            if (value & 0x80) return fail(error, "a status byte where data was due");
            message.bytes[1 + i] = value;
        }
        out.push_back(message);
    }
    return true;  // a missing end-of-track event is forgiven
}

}  // namespace

// Messages are cleared at the start and filled only once nothing more can fail, so a false return
// leaves them empty. The track counts may already be set by then.
bool readMidiFile(const std::vector<std::uint8_t>& data, std::vector<TimedMidi>& messages, std::string* error,
                  MidiTrackCount* tracks) {
    messages.clear();
    if (tracks) *tracks = {};
    ByteReader file(data.data(), data.size());
    std::uint32_t tag, headerLength, format, trackCount, division;
    if (!file.bigEndian(4, tag) || tag != 0x4D546864)  // "MThd"
        return fail(error, "not a Standard MIDI File");
    // The order matters: a header length below 6 is refused before 6 is subtracted from it, and
    // anything beyond the six known bytes is skipped.
    if (!file.bigEndian(4, headerLength) || headerLength < 6 || !file.bigEndian(2, format) ||
        !file.bigEndian(2, trackCount) || !file.bigEndian(2, division) || !file.skip(headerLength - 6))
        return fail(error, "the MIDI file header is cut short");
    if (format > 1) return fail(error, "MIDI file format 2 (independent sequences) is not supported");
    if (division == 0) return fail(error, "the MIDI file gives no time division");

    if (tracks) tracks->declared = trackCount;

    std::vector<TickedMidi> ticked;
    std::map<std::uint64_t, std::uint32_t> tempos;
    for (std::uint32_t t = 0; t < trackCount && !file.atEnd(); ++t) {
        std::uint32_t chunkTag, length;
        if (!file.bigEndian(4, chunkTag) || !file.bigEndian(4, length) || file.left() < length)
            return fail(error, "a chunk of the MIDI file runs past its end");
        // The track gets a reader that ends with its chunk, so a damaged track can't read into the
        // next one. The file's own position moves on regardless of how much of the chunk is used.
        ByteReader chunk(file.here(), length);
        file.skip(length);
        if (chunkTag != 0x4D54726B) {  // not "MTrk": chunks of other kinds are skipped
            // The header counts tracks only, so a foreign chunk extends the loop by one turn. The
            // declared count was saved before this.
            ++trackCount;
            continue;
        }
        if (!readTrack(chunk, ticked, tempos, error)) return false;
        if (tracks) ++tracks->held;
    }
    // Tracks were appended one after another, and a stable sort keeps that order among messages on
    // the same tick.
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const TickedMidi& a, const TickedMidi& b) { return a.tick < b.tick; });

    // Ticks to seconds: SMPTE division counts frames of a rate, otherwise ticks per quarter note at
    // the tempo in force (120 beats per minute until the file says otherwise).
    if (division & 0x8000) {
        // The high byte is a negative frame rate: division 0xE728 means 25 frames of 40 ticks, so
        // 1000 ticks a second. Tempo changes play no part here.
        const int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
        const int ticksPerFrame = static_cast<int>(division & 0xFF);
        if (framesPerSecond <= 0 || ticksPerFrame == 0) return fail(error, "the MIDI file's SMPTE division is invalid");
        const double rate = (framesPerSecond == 29 ? 29.97 : framesPerSecond) * ticksPerFrame;
        for (const TickedMidi& m : ticked) messages.push_back({static_cast<double>(m.tick) / rate, {m.bytes[0], m.bytes[1], m.bytes[2]}});
        return true;
    }
    const double ticksPerQuarter = static_cast<double>(division);
    auto tempo = tempos.begin();
    std::uint64_t anchorTick = 0;
    double anchorSeconds = 0.0, secondsPerTick = 0.5 / ticksPerQuarter;
    for (const TickedMidi& m : ticked) {
        // Time is counted from the last tempo change passed. At 480 ticks per quarter, a change to
        // 1000000 microseconds at tick 960 sets the anchor to 1.0 second, and a message at tick
        // 1440 falls at 1.0 + 480 / 480 = 2.0 seconds. This single forward walk needs the messages
        // sorted by tick.
        while (tempo != tempos.end() && tempo->first <= m.tick) {
            anchorSeconds += static_cast<double>(tempo->first - anchorTick) * secondsPerTick;
            anchorTick = tempo->first;
            secondsPerTick = tempo->second * 1.0e-6 / ticksPerQuarter;
            ++tempo;
        }
        messages.push_back({anchorSeconds + static_cast<double>(m.tick - anchorTick) * secondsPerTick,
                            {m.bytes[0], m.bytes[1], m.bytes[2]}});
    }
    return true;
}

// Appends to messages instead of clearing them, so several notes can be gathered in one list;
// nothing is sorted here. "1.5:60:100" gives a note-on at 1.5 and a note-off at 1.6 seconds.
// Messages are untouched on failure.
bool parseNoteOption(const std::string& text, std::vector<TimedMidi>& messages, std::string* error) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        fields.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    const std::string usage = "--note " + text + ": expected SECONDS:KEY:VELOCITY[:LENGTH]";
    if (fields.size() < 3 || fields.size() > 4) return fail(error, usage);
    double seconds, length = 0.1;
    long key, velocity;
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if (!parseDouble(fields[0], seconds) || !(seconds >= 0.0 && seconds <= 86400.0))
        return fail(error, usage + ", SECONDS from 0 to 86400");
    if (!parseInt(fields[1], key) || key < 0 || key > 127) return fail(error, usage + ", KEY from 0 to 127");
    if (!parseInt(fields[2], velocity) || velocity < 1 || velocity > 127)
        return fail(error, usage + ", VELOCITY from 1 to 127");
    if (fields.size() == 4 && (!parseDouble(fields[3], length) || !(length > 0.0 && length <= 86400.0)))
        return fail(error, usage + ", LENGTH above 0 seconds");
    messages.push_back({seconds, {0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)}});
    messages.push_back({seconds + length, {0x80, static_cast<std::uint8_t>(key), 0}});
    return true;
}

namespace {

// Collects seven bits at a time from the low end, then writes them in reverse with the high bit on
// all but the last byte: 200 becomes 81 48. Four bytes hold 28 bits, so callers must keep values
// within that.
void putVarLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bytes[i] | (i > 0 ? 0x80 : 0)));
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> writeMidiFile(const std::vector<FramedMessage>& messages, double sampleRate, double tempo,
                                        long long endFrame) {
    constexpr int kTicksPerQuarter = 960;
    // The file states its tempo in whole microseconds per quarter note, in 24 bits. The ticks are
    // placed at the tempo it states rather than the one asked for, so that a reader finds each
    // message at its frame even where a quarter note is no whole number of microseconds.
    const auto microsecondsPerQuarter =
        static_cast<std::uint32_t>(std::clamp<long long>(std::llround(60.0e6 / tempo), 1, 0xFFFFFF));
    // At 120 beats per minute and 48000 frames a second this is 0.04, so frame 48000 lands on tick
    // 1920, two quarter notes in.
    const double ticksPerFrame = kTicksPerQuarter * 1.0e6 / (static_cast<double>(microsecondsPerQuarter) * sampleRate);
    // Ticks of a variable-length quantity stay within 28 bits.
    auto tickOf = [&](long long frame) {
        const double ticks = std::round(static_cast<double>(std::max(0LL, frame)) * ticksPerFrame);
        return static_cast<std::uint32_t>(std::min(ticks, double(0x0FFFFFFF)));
    };
    std::vector<std::uint8_t> track;
    std::uint32_t lastTick = 0;
    auto event = [&](std::uint32_t tick, std::initializer_list<std::uint8_t> bytes) {
        // A tick behind the previous event is raised to it; otherwise the unsigned difference
        // would wrap.
        tick = std::max(tick, lastTick);
        putVarLength(track, tick - lastTick);
        lastTick = tick;
        track.insert(track.end(), bytes);
    };
    event(0, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
              static_cast<std::uint8_t>(microsecondsPerQuarter >> 8), static_cast<std::uint8_t>(microsecondsPerQuarter)});
    // Tracks which keys are sounding on each channel, so the ones left over can be ended after the
    // loop.
    bool on[16][128] = {};
    for (const FramedMessage& m : messages) {
        const std::uint8_t status = m.bytes[0];
        if (status < 0x80 || status >= 0xF0) continue;  // channel messages only
        const std::uint8_t d1 = m.bytes[1] & 0x7F, d2 = m.bytes[2] & 0x7F;
        const std::uint32_t tick = tickOf(m.frame);
        if (dataBytesOf(status) == 1) {
            event(tick, {status, d1});
            continue;
        }
        event(tick, {status, d1, d2});
        const int kind = status & 0xF0;
        if (kind == 0x90 && d2 > 0) on[status & 0x0F][d1] = true;
        // A note-on with velocity 0 counts as a note-off.
        if (kind == 0x80 || (kind == 0x90 && d2 == 0)) on[status & 0x0F][d1] = false;
    }
    const std::uint32_t endTick = tickOf(endFrame);
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            if (on[channel][key])
                event(endTick, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0});
    // The end marker must come last, so it moves past endFrame when a message lies later.
    event(std::max(endTick, lastTick), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    putBigEndian(file, 6, 4);
    putBigEndian(file, 0, 2);  // format 0
    putBigEndian(file, 1, 2);  // one track
    putBigEndian(file, kTicksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The chunk length precedes its data, which is why the track is built in a buffer of its own
    // first.
    putBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

}  // namespace plughost
