// Processing: a CLAP block as the core's block, its events both ways, and flush outside processing.
#include <algorithm>
#include <climits>
#include <cmath>

#include "clap/ClapPlugin.h"

namespace clapadapter {

namespace {

// Splits each host block at its parameter changes and has the core play the pieces in turn. For
// each piece pieceEnd finds where it stops, takeEvents sets parameters and delivers MIDI through
// toCoreEvent, and the core renders into the host's own buffers, moved on by the piece's start.
// The index takeEvents returns carries the event position from piece to piece. Editor gestures and
// late MIDI go out before the first piece, and the MIDI a piece produces follows right after it.
// Outside processing, flush does the event work without audio.
constexpr int32 kMaxChannels = 8;

const clap_event_header* eventAt(const clap_input_events& in, std::uint32_t index) {
    return in.get ? in.get(&in, index) : nullptr;
}

std::uint32_t eventCount(const clap_input_events& in) { return in.size ? in.size(&in) : 0; }

// Clamped before the cast, so a huge unsigned time becomes INT32_MAX, past the end of the block,
// and not a negative frame.
std::int32_t timeOf(const clap_event_header& header) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(header.time, INT32_MAX));
}

// Rounds and clamps to 0..127: 0.5 gives 63.5 and so 64, and 1.2 gives 127.
std::uint8_t midiByte(double value0to1) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value0to1 * 127.0), 0L, 127L));
}

// Fields the host does not flag keep the defaults of core::Transport. The result describes the
// start of the block; process moves a copy on for later pieces.
core::Transport transportOf(const clap_event_transport* t, double sampleRate) {
    core::Transport transport;
    if (!t) return transport;
    transport.valid = true;
    transport.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    if (t->flags & CLAP_TRANSPORT_HAS_TEMPO) {
        transport.tempoValid = true;
        transport.tempo = t->tempo;
    }
    if (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
        transport.positionValid = true;
        // CLAP sends beats and seconds as fixed-point integers, so each is divided by its factor.
        // At 48000 Hz a position of 2.5 seconds becomes sample 120000.
        transport.songPosition = static_cast<double>(t->song_pos_beats) / CLAP_BEATTIME_FACTOR;
    }
    if (t->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
        transport.samplePosition = static_cast<double>(t->song_pos_seconds) / CLAP_SECTIME_FACTOR * sampleRate;
    return transport;
}

// A port's channels from frame offset on; a channel the host left out stays null, as not connected.
core::Bus busOf(const clap_audio_buffer* buffer, int32 wanted, int32 offset, float** room) {
    core::Bus bus;
    if (!buffer || !buffer->data32 || wanted <= 0) return bus;
    // The smallest of what the host gives, what the core wants and what room can hold: a stereo
    // buffer for a core that wants 6 yields 2 channels. The cap at kMaxChannels keeps the loop
    // inside the caller's array.
    bus.channelCount = std::min({static_cast<int32>(buffer->channel_count), wanted, kMaxChannels});
    for (int32 c = 0; c < bus.channelCount; ++c) room[c] = buffer->data32[c] ? buffer->data32[c] + offset : nullptr;
    // The bus points into the caller's room, which must therefore outlive the core's use of the
    // bus.
    bus.channels = room;
    return bus;
}

}  // namespace

// The event's position is not taken from the header here; takeEvents sets the frame relative to
// its piece. The size is checked before each cast, so a record shorter than its type is never read
// beyond its end.
bool ClapPlugin::toCoreEvent(const clap_event_header& header, core::Event& event) const {
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
    switch (header.type) {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE: {
            if (!facts.midiIn || header.size < sizeof(clap_event_note)) return false;
            const auto& note = reinterpret_cast<const clap_event_note&>(header);
            // A note needs its channel and key; wildcards address voices the core does not number.
            if (note.port_index != 0 || note.channel < 0 || note.channel > 15 || note.key < 0 || note.key > 127)
                return false;
            const auto channel = static_cast<std::uint8_t>(note.channel);
            const auto key = static_cast<std::uint8_t>(note.key);
            if (header.type == CLAP_EVENT_NOTE_ON) {
                // A note on at velocity 0 is still a note on, not the note off MIDI would read.
                event = core::Event::midiMessage(0, 0x90 | channel, key,
                                                 std::max<std::uint8_t>(1, midiByte(note.velocity)));
            } else {
                // A choke takes this path too and reaches the core as an ordinary note off.
                event = core::Event::midiMessage(0, 0x80 | channel, key, midiByte(note.velocity));
            }
            return true;
        }
        case CLAP_EVENT_MIDI: {
            if (!facts.midiIn || header.size < sizeof(clap_event_midi)) return false;
            const auto& midi = reinterpret_cast<const clap_event_midi&>(header);
            // Accepts channel messages only, status 0x80 to 0xEF. Data bytes without a status and
            // system messages from 0xF0 up are refused.
            if (midi.port_index != 0 || midi.data[0] < 0x80 || midi.data[0] >= 0xF0) return false;
            event = core::Event::midiMessage(0, midi.data[0], midi.data[1] & 0x7F, midi.data[2] & 0x7F);
            return true;
        }
        case CLAP_EVENT_PARAM_VALUE: {
            if (header.size < sizeof(clap_event_param_value)) return false;
            const auto& change = reinterpret_cast<const clap_event_param_value&>(header);
            // The cookie is the pointer fillInfo handed out, which spares the search by id when it
            // still agrees with the id.
            const ClapParam* param = params.find(change.param_id, change.cookie);
            // Non-finite values are stopped here because the clamp in normalizedOf would let a NaN
            // through to the core.
            if (!param || !std::isfinite(change.value)) return false;
            event = core::Event{};
            event.kind = core::Event::Kind::parameter;
            event.index = param->index;
            event.value = ClapParams::normalizedOf(*param, change.value);
            return true;
        }
        default: return false;
    }
}

// Only parameter changes split a block; notes and MIDI carry their own frame within the piece.
// With 512 frames and changes at 0 and 100 the pieces are 0 to 100 and 100 to 512.
std::int32_t ClapPlugin::pieceEnd(const clap_input_events& in, std::uint32_t from, std::int32_t start,
                                  std::int32_t frames) const {
    constexpr std::int32_t longest = static_cast<std::int32_t>(kLongestBlock);
    // Compared by subtraction, since start + longest could overflow for a very long block. 70000
    // frames without changes play as 65536 and then 4464.
    std::int32_t end = frames - start > longest ? start + longest : frames;
    const std::uint32_t count = eventCount(in);
    for (std::uint32_t i = from; i < count; ++i) {
        const clap_event_header* header = eventAt(in, i);
        if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE) continue;
        const std::int32_t time = timeOf(*header);
        if (time >= end) break;
        // A change at or before start needs no split, as takeEvents applies it before this piece
        // is played. The result is thus always greater than start, which keeps the loop in process
        // advancing.
        if (time > start) return time;
    }
    return end;
}

std::uint32_t ClapPlugin::takeEvents(const clap_input_events& in, std::uint32_t from, std::int32_t start,
                                     std::int32_t end) {
    const std::uint32_t count = eventCount(in);
    // The list borrows the storage of eventsIn, allocated in the constructor, so nothing is
    // allocated on the audio thread.
    core::EventList part{eventsIn.data(), 0, static_cast<int32>(eventsIn.size())};
    bool more = false;
    std::int32_t last = start;
    std::uint32_t i = from;
    for (; i < count; ++i) {
        const clap_event_header* header = eventAt(in, i);
        if (!header) continue;
        // Hosts sort by time; one that does not still gets a list the core can play in order.
        const std::int32_t time = std::max(last, timeOf(*header));
        // The event stays unconsumed, and its index is returned for the next piece to begin with.
        if (time >= end) break;
        last = time;
        core::Event event;
        if (!toCoreEvent(*header, event)) continue;
        if (event.kind == core::Event::Kind::parameter) {
            // The cores take a change between blocks: the piece begins where it lies.
            core->setParameter(event.index, event.value);
            continue;
        }
        // Frames count from the start of the piece: an event at 130 in a piece starting at 100
        // gets frame 30.
        event.frame = time - start;
        part.push(event);
        // A full list is delivered at once and reused. With room for 1024, 1500 messages go as
        // 1024 with more false and then 476 with more true, which marks a continuation of the same
        // piece.
        if (part.count == part.capacity) {
            core->receiveEvents(part, more);
            part.count = 0;
            more = true;
        }
    }
    // As VST 2.x delivers them: a piece without MIDI has no delivery at all.
    if (part.count > 0) core->receiveEvents(part, more);
    return i;
}

clap_process_status ClapPlugin::process(const clap_process& block) {
    if (!active) return CLAP_PROCESS_ERROR;
    const std::int32_t frames = static_cast<std::int32_t>(std::min<std::uint32_t>(block.frames_count, INT32_MAX));
    // These events carry time 0, so they must precede the MIDI of the pieces to keep the host's
    // output list in time order. They are sent even when the block has no frames.
    if (block.out_events) {
        sendEdits(*block.out_events);
        sendLateEvents(*block.out_events);
    }
    if (frames == 0) return CLAP_PROCESS_CONTINUE;

    // The key input is the second port after a main input, but the first where there is none,
    // matching the indices audioPortInfo reports.
    const std::uint32_t keyIndex = hasMainInput() ? 1 : 0;
    const clap_audio_buffer* mainIn = hasMainInput() && block.audio_inputs_count > 0 ? &block.audio_inputs[0] : nullptr;
    const clap_audio_buffer* keyIn =
        facts.keyInputs > 0 && block.audio_inputs_count > keyIndex ? &block.audio_inputs[keyIndex] : nullptr;
    clap_audio_buffer* out = facts.outputs > 0 && block.audio_outputs_count > 0 ? &block.audio_outputs[0] : nullptr;
    // The mask tells the host which channels hold one constant value; zero claims that for none of
    // them.
    if (out) out->constant_mask = 0;
    const core::Transport transport = transportOf(block.transport, sampleRate);

    static const clap_input_events kNoEvents = {nullptr, nullptr, nullptr};
    const clap_input_events& in = block.in_events ? *block.in_events : kNoEvents;
    // The block is played in pieces where a parameter changes within it, each piece with the
    // parameters set and the MIDI delivered before it; most blocks are one piece.
    std::uint32_t next = 0;
    for (std::int32_t start = 0; start < frames;) {
        const std::int32_t end = pieceEnd(in, next, start, frames);
        next = takeEvents(in, next, start, end);
        // Each piece starts an empty list over the same storage, so sendMidi has to pass the
        // events on before the next piece overwrites them.
        core::EventList sent{eventsOut.data(), 0, static_cast<int32>(eventsOut.size())};

        float* mainRoom[kMaxChannels];
        float* keyRoom[kMaxChannels];
        float* outRoom[kMaxChannels];
        core::ProcessBlock piece;
        piece.frames = end - start;
        piece.main = busOf(mainIn, facts.inputs, start, mainRoom);
        piece.key = busOf(keyIn, facts.keyInputs, start, keyRoom);
        piece.output = busOf(out, facts.outputs, start, outRoom);
        piece.eventsOut = facts.midiOut ? &sent : nullptr;
        // Copied from the block's transport each time, so the offset is added once and does not
        // accumulate. At 120 beats per minute and 48000 Hz, a piece starting at frame 24000 lies
        // 24000 * 120 / (60 * 48000) = 1 beat later.
        core::Transport moved = transport;
        if (start > 0) {
            // A later piece of one block: the transport where that piece begins.
            if (moved.positionValid && moved.tempoValid)
                moved.songPosition += start * moved.tempo / (60.0 * sampleRate);
            moved.samplePosition += start;
        }
        piece.transport = facts.transport ? &moved : nullptr;
        core->process(piece);
        if (block.out_events) sendMidi(sent, start, *block.out_events);
        start = end;
    }
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::sendMidi(const core::EventList& list, std::int32_t offset, const clap_output_events& out) const {
    if (!out.try_push || !facts.midiOut) return;
    for (int32 i = 0; i < list.count; ++i) {
        const core::Event& e = list.events[i];
        if (e.kind != core::Event::Kind::midi) continue;
        // The core's frames count from its piece, so the offset turns them back into block time:
        // frame 30 in a piece at 100 is sent at 130.
        const std::uint32_t time = static_cast<std::uint32_t>(offset + std::max<int32>(0, e.frame));
        const int status = e.bytes[0] & 0xF0;
        const bool noteOn = status == 0x90 && e.bytes[2] > 0;
        // MIDI also writes a note off as a note on with velocity 0; a note event must name it as
        // an off.
        const bool noteOff = status == 0x80 || (status == 0x90 && e.bytes[2] == 0);
        if (notesAsClap && (noteOn || noteOff)) {
            clap_event_note note{};
            note.header = {sizeof note, time, CLAP_CORE_EVENT_SPACE_ID,
                           noteOn ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, 0};
            // The core gives notes no ids, so -1 leaves the id unspecified and the host matches by
            // port, channel and key.
            note.note_id = -1;
            note.port_index = 0;
            note.channel = static_cast<std::int16_t>(e.bytes[0] & 0x0F);
            note.key = static_cast<std::int16_t>(e.bytes[1] & 0x7F);
            note.velocity = (e.bytes[2] & 0x7F) / 127.0;
            out.try_push(&out, &note.header);
        } else {
            // Controllers, bend and the like take this path in either mode, and notes too when the
            // host reads MIDI alone.
            clap_event_midi midi{};
            midi.header = {sizeof midi, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
            midi.port_index = 0;
            for (int b = 0; b < 3; ++b) midi.data[b] = e.bytes[b];
            out.try_push(&out, &midi.header);
        }
    }
}

void ClapPlugin::sendEdits(const clap_output_events& out) {
    // Without a way to push, the edits stay in the queue instead of being drained into nothing.
    if (!out.try_push || edits.empty()) return;
    auto pushGesture = [&](std::uint16_t type, const ClapParam& param) {
        clap_event_param_gesture gesture{};
        gesture.header = {sizeof gesture, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        gesture.param_id = param.id;
        out.try_push(&out, &gesture.header);
    };
    auto pushValue = [&](const ClapParam& param, float value) {
        clap_event_param_value change{};
        change.header = {sizeof change, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        change.param_id = param.id;
        // Points into params, which lives as long as the plug-in, so the host can hand it back
        // with later events.
        change.cookie = const_cast<ClapParam*>(&param);
        change.note_id = -1;
        change.port_index = change.channel = change.key = -1;
        change.value = ClapParams::plainOf(param, value);
        out.try_push(&out, &change.header);
    };
    edits.drain([&](const Edit& edit) {
        // A negative index becomes a huge unsigned one, for which atIndex returns null.
        const ClapParam* param = params.atIndex(static_cast<std::uint32_t>(edit.index));
        if (!param) return;
        switch (edit.kind) {
            case Edit::Kind::begin: pushGesture(CLAP_EVENT_PARAM_GESTURE_BEGIN, *param); break;
            case Edit::Kind::value: pushValue(*param, edit.value); break;
            case Edit::Kind::end: pushGesture(CLAP_EVENT_PARAM_GESTURE_END, *param); break;
        }
    });
}

// Notes and MIDI are passed over, and times are ignored: changes apply in list order, so the last
// one for a parameter stands.
void ClapPlugin::applyParameterEvents(const clap_input_events& in) {
    const std::uint32_t count = eventCount(in);
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header* header = eventAt(in, i);
        core::Event event;
        if (header && header->type == CLAP_EVENT_PARAM_VALUE && toCoreEvent(*header, event))
            core->setParameter(event.index, event.value);
    }
}

void ClapPlugin::sendLateEvents(const clap_output_events& out) {
    // Tried only: the audio thread never waits, and what it cannot take now goes with the next block.
    const SpinLockTryScope hold(lateLock);
    // When the lock is not held, lateCount must not even be read, as sendEvents may be changing it
    // on another thread.
    if (!hold.held() || lateCount == 0) return;
    sendMidi({lateEvents, lateCount, kLateRoom}, 0, out);
    lateCount = 0;
}

// The host's values go in before the editor's edits go out. Neither step needs the plug-in to be
// active.
void ClapPlugin::flush(const clap_input_events& in, const clap_output_events& out) {
    applyParameterEvents(in);
    sendEdits(out);
    sendLateEvents(out);
}

}  // namespace clapadapter
