// MIDI input: notes and bends become trigger events of the coming block; controllers act at once.
// MIDI output: the hits as notes of "Hit Note", on channel 1.
#include <algorithm>
#include <cmath>

#include "trigger/engine/TriggerEffect.h"

void TriggerEffect::receiveEvents(const core::EventList& list, bool more) {
    if (!more) {
        eventCount = 0;
        detection.nextEvent = 0;
        receivedLatestFrame = 0;
    }
    // The last entry always ends the list. A block with more messages than fit drops the bends that
    // find no room, while a note or release takes the place of the last entry: the trigger then ends
    // the block as the messages left it, and a note that was let go does not stay held.
    constexpr int32 kRoom = kMaxTriggerEvents - 1;
    int32& latestFrame = receivedLatestFrame;
    for (int32 e = 0; e < list.count; ++e) {
        const core::Event& event = list.events[e];
        if (event.kind != core::Event::Kind::midi) continue;
        // Events before the block or out of order are applied at the nearest sample that keeps the
        // order; those past its end at its last sample (by the processing).
        const int32 frame = std::max(event.frame, latestFrame);
        int32 status = event.bytes[0] & 0xF0;
        const int32 d1 = event.bytes[1] & 0x7F;
        const int32 d2 = event.bytes[2] & 0x7F;
        const float velocity = static_cast<float>(d2) / 127.0f;
        if (status == 0x90 && d2 == 0) status = 0x80;

        auto append = [&](int32 kind, float value, float bend) {
            if (eventCount < kRoom)
                events[eventCount++] = {kind, frame, value, bend};
            else if (kind != kEventBend)
                events[kRoom - 1] = {kind, frame, value, bend};
            else
                return;
            latestFrame = frame;
        };
        switch (status) {
            case 0x90: {
                // A new note ends the current hit and starts the next at the same sample.
                if (heldNotes > 0) append(kEventRelease, 0.0f, 0.0f);
                append(kEventNote, velocity, 0.0f);
                heldNotes += 1;
                break;
            }
            case 0x80:
                if (heldNotes > 0) {
                    if (heldNotes == 1) append(kEventRelease, 0.0f, 0.0f);
                    heldNotes -= 1;
                }
                break;
            case 0xB0:
                switch (d1) {
                    case 70: setParameter(kSampleSelect, std::floor(8.0f * velocity + 0.5f) * 0.125f); break;
                    case 71: setParameter(kDryLevel, velocity); break;
                    case 72: setParameter(kWetLevel, velocity); break;
                    case 73:
                        setParameter(kDryLevel, (1.0f - velocity) * 0.5f);
                        setParameter(kWetLevel, velocity * 0.5f);
                        break;
                    default: break;
                }
                break;
            case 0xE0: {
                int32 bend = d1 + 128 * d2 - 8192;
                if (bend > 500)
                    bend -= 500;
                else if (bend < -500)
                    bend += 500;
                else
                    bend = 0;
                append(kEventBend, 0.0f, static_cast<float>(bend) / 7692.0f);
                break;
            }
            default: break;
        }
    }
    events[eventCount].frame = -1;
}

void TriggerEffect::queueHitNote(int32 frame, int32 status, int32 key, int32 velocity) {
    if (!hitNotes) return;
    hitNotes->push(core::Event::midiMessage(frame, static_cast<unsigned char>(status), static_cast<unsigned char>(key),
                                            static_cast<unsigned char>(velocity)));
}

int32 TriggerEffect::hitNoteRoom() const { return hitNotes ? hitNotes->capacity - hitNotes->count : 0; }

void TriggerEffect::beginHitNotes(core::EventList* list) {
    hitNotes = list;
    noteWait.startFrame = -1;  // a note still waiting started in a block before
    if (soundingNote >= 0 && soundingNote != hitNoteOf(paramValues[kHitNote])) endHitNote(0, false);
}

// A new hit first ends the note of the one before it, at the same frame.
void TriggerEffect::hitNoteOn(int32 frame, float velocity, int32 wait) {
    if (soundingNote >= 0) hitNoteOff(frame);
    const int32 note = hitNoteOf(paramValues[kHitNote]);
    if (note < 0 || hitNoteRoom() < 2) return;
    soundingNote = note;
    if (wait <= 0) {
        queueHitNote(frame, 0x90, note, hitNoteVelocity(velocity));
        return;
    }
    noteWait = {true, velocity, 0.0f, wait, 0, frame};
}

void TriggerEffect::raiseHitNote(float velocity) {
    if (noteWait.waiting) noteWait.velocity = std::max(noteWait.velocity, velocity);
}

void TriggerEffect::followHitNote(int32 frame, float amplitude) {
    NoteWait& w = noteWait;
    if (!w.waiting) return;
    ++w.since;
    if (w.since == 1) {
        w.level = amplitude;
    } else if (w.since == 2 && amplitude == w.level) {
        // A detector that holds its level exactly (a gate, a step) has nowhere to rise: the note goes
        // out where the hit began.
        sendWaitingNote(w.startFrame >= 0 ? w.startFrame : frame);
        return;
    }
    if (w.since > w.wait) sendWaitingNote(frame);
}

void TriggerEffect::sendWaitingNote(int32 frame) {
    noteWait.waiting = false;
    if (soundingNote >= 0) queueHitNote(frame, 0x90, soundingNote, hitNoteVelocity(noteWait.velocity));
}

void TriggerEffect::hitNoteOff(int32 frame) { endHitNote(frame, true); }

// A hit that ends before its rise was known still sounds its note, for no time; a note the "Hit Note"
// change or a suspend ends while it waits was never sent and is not.
void TriggerEffect::endHitNote(int32 frame, bool sendWaiting) {
    if (soundingNote < 0) return;
    if (noteWait.waiting) {
        noteWait.waiting = false;
        if (!sendWaiting) {
            soundingNote = -1;
            return;
        }
        queueHitNote(frame, 0x90, soundingNote, hitNoteVelocity(noteWait.velocity));
    }
    if (hitNoteRoom() > 0) queueHitNote(frame, 0x80, soundingNote, 0);
    soundingNote = -1;
}
