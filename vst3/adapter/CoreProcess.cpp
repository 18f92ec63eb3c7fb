// The process call: the host's buses become the core's, its note events and parameter queues one list
// of timed events in frame order, its process context the core's transport, and the MIDI the core
// sends events of the output bus. Nothing here allocates, locks or calls the host.
#include <algorithm>
#include <cmath>

#include "vst3/adapter/CoreComponent.h"
#include "vst3/adapter/MidiParameters.h"

namespace vst3 {

namespace {

// The core's buses have at most this many channels here; more are not connected.
constexpr int32 kMostChannels = 8;

unsigned char seven(float value) { return static_cast<unsigned char>(std::clamp<long>(std::lround(value * 127.0f), 0, 127)); }

// A note or controller of the host as the MIDI message the core reads; false for what has none.
bool midiOf(const Event& e, core::Event& out) {
    auto channelOf = [](int32 channel) { return static_cast<unsigned char>(std::clamp<int32>(channel, 0, 15)); };
    auto noteOf = [](int32 pitch) { return static_cast<unsigned char>(std::clamp<int32>(pitch, 0, 127)); };
    switch (e.type) {
        case Event::kNoteOnEvent: {
            // A note-on of velocity 0 would read as a note-off; VST 3 means the softest note.
            const unsigned char velocity = std::max<unsigned char>(1, seven(e.noteOn.velocity));
            out = core::Event::midiMessage(0, 0x90 | channelOf(e.noteOn.channel), noteOf(e.noteOn.pitch), velocity);
            return true;
        }
        case Event::kNoteOffEvent:
            out = core::Event::midiMessage(0, 0x80 | channelOf(e.noteOff.channel), noteOf(e.noteOff.pitch),
                                           seven(e.noteOff.velocity));
            return true;
        case Event::kPolyPressureEvent:
            out = core::Event::midiMessage(0, 0xA0 | channelOf(e.polyPressure.channel), noteOf(e.polyPressure.pitch),
                                           seven(e.polyPressure.pressure));
            return true;
        case Event::kLegacyMIDICCOutEvent: {
            // Some hosts pass controllers in this form too.
            const LegacyMIDICCOutEvent& cc = e.midiCCOut;
            const unsigned char channel = channelOf(cc.channel);
            const auto byte = [](int8 v) { return static_cast<unsigned char>(v & 0x7F); };
            if (cc.controlNumber < 128)
                out = core::Event::midiMessage(0, 0xB0 | channel, cc.controlNumber, byte(cc.value));
            else if (cc.controlNumber == kAfterTouch)
                out = core::Event::midiMessage(0, 0xD0 | channel, byte(cc.value), 0);
            else if (cc.controlNumber == kPitchBend)
                out = core::Event::midiMessage(0, 0xE0 | channel, byte(cc.value), byte(cc.value2));
            else
                return false;
            return true;
        }
        default: return false;
    }
}

// The MIDI message of a hidden controller parameter's value.
core::Event midiOfParameter(ParamID id, double value) {
    const auto channel = static_cast<unsigned char>(midiChannelOf(id));
    const int32 control = midiControlOf(id);
    const auto v = static_cast<float>(value);
    if (control == kAfterTouch) return core::Event::midiMessage(0, 0xD0 | channel, seven(v), 0);
    if (control == kPitchBend) {
        const long bend = std::clamp<long>(std::lround(value * 16383.0), 0, 16383);
        return core::Event::midiMessage(0, 0xE0 | channel, static_cast<unsigned char>(bend & 0x7F),
                                        static_cast<unsigned char>(bend >> 7));
    }
    return core::Event::midiMessage(0, 0xB0 | channel, static_cast<unsigned char>(control), seven(v));
}

double unitValue(double value) { return value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0; }

// While it lives, a latency change the core reports on this thread waits for the main thread.
struct ProcessingHere {
    ProcessingHere(const CoreComponent*& slot, const CoreComponent* self) : slot(slot) { slot = self; }
    ~ProcessingHere() { slot = nullptr; }
    const CoreComponent*& slot;
};

}  // namespace

// A queue whose last value is the one the controller gave the core already echoes that change:
// the core has it, and the queue is passed over whole, so that none of its values comes again after
// others the controller set since (a value may mean something else by then: Prickel's step levels
// after a pattern change).
bool CoreComponent::echoesController(IParamValueQueue* queue, int32 index) {
    const int32 count = queue->getPointCount();
    int32 offset = 0;
    ParamValue value = 0.0;
    if (count <= 0 || queue->getPoint(count - 1, offset, value) != kResultOk || !std::isfinite(value)) return false;
    const auto last = static_cast<float>(unitValue(value));
    float given = controllerValues[index].load(std::memory_order_relaxed);
    return given == last && controllerValues[index].compare_exchange_strong(given, kNoValue, std::memory_order_relaxed);
}

// A call without samples, or without outputs: the last value of each queue is taken as it is.
void CoreComponent::applyParameterChangesNow(IParameterChanges* changes) {
    const int32 queues = changes ? changes->getParameterCount() : 0;
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        const int32 count = queue ? queue->getPointCount() : 0;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (count <= 0 || queue->getPoint(count - 1, offset, value) != kResultOk || !std::isfinite(value)) continue;
        const ParamID id = queue->getParameterId();
        const auto index = static_cast<int32>(id);
        if (isMidiParameter(id)) {
            midiValues[id - kMidiParamBase].store(static_cast<float>(unitValue(value)), std::memory_order_relaxed);
        } else if (table.has(index)) {
            const auto wanted = static_cast<float>(unitValue(value));
            hostValues[index].store(wanted, std::memory_order_relaxed);
            if (!echoesController(queue, index) && core->getParameter(index) != wanted) core->setParameter(index, wanted);
        }
    }
}

// Values the core took up by itself since the host last heard, told at the block's start.
void CoreComponent::reportChangedValues(IParameterChanges* out) {
    if (!out) return;
    for (int32 i = 0; i < table.count; ++i) {
        const float now = core->getParameter(i);
        if (now == hostValues[i].load(std::memory_order_relaxed)) continue;
        int32 index = 0;
        if (IParamValueQueue* queue = out->addParameterData(static_cast<ParamID>(i), index)) {
            queue->addPoint(0, now, index);
            hostValues[i].store(now, std::memory_order_relaxed);
        }
    }
}

// Notes first as the host sorted them, then the parameter points sorted by frame; merged so that at
// one frame a parameter or controller comes before a note, which it is meant to shape. A value at the
// block's first sample is set before the block, as a VST 2.x host sets it; a later one becomes an
// event at its frame, and a point that repeats the value before it is left out. Should the block
// bring more than there is room for, each queue's last point is kept first.
int32 CoreComponent::gatherEvents(ProcessData& data, int32 frames) {
    auto frameOf = [frames](int32 offset) { return std::clamp<int32>(offset, 0, frames - 1); };
    int32 notes = 0;
    if (IEventList* list = data.inputEvents) {
        const int32 count = list->getEventCount();
        int32 latest = 0;
        for (int32 i = 0; i < count && notes < kMaxEventsIn - kMaxPointsIn; ++i) {
            Event e{};
            core::Event midi;
            if (list->getEvent(i, e) != kResultOk || !midiOf(e, midi)) continue;
            // Out of order, an event keeps the order of the list at the frame of the one before.
            midi.frame = latest = std::max(latest, frameOf(e.sampleOffset));
            midiIn[notes++] = midi;
        }
    }

    IParameterChanges* changes = data.inputParameterChanges;
    const int32 queues = changes ? changes->getParameterCount() : 0;
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        const int32 count = queue ? queue->getPointCount() : 0;
        const auto index = static_cast<int32>(queue ? queue->getParameterId() : kNoParamId);
        if (count <= 0 || isMidiParameter(static_cast<ParamID>(index)) || !table.has(index)) continue;
        int32 lastOffset = 0;
        ParamValue lastValue = 0.0;
        if (queue->getPoint(count - 1, lastOffset, lastValue) == kResultOk && std::isfinite(lastValue))
            hostValues[index].store(static_cast<float>(unitValue(lastValue)), std::memory_order_relaxed);
        if (echoesController(queue, index)) {
            passedOver[index] = true;
            continue;
        }
        for (int32 p = 0; p < count; ++p) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk || offset > 0) break;
            const auto wanted = static_cast<float>(unitValue(value));
            if (std::isfinite(value) && core->getParameter(index) != wanted) core->setParameter(index, wanted);
        }
    }

    int32 pointCount = 0;
    for (int32 pass = 0; pass < 2; ++pass) {
        for (int32 q = 0; q < queues && pointCount < kMaxPointsIn; ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            const int32 count = queue ? queue->getPointCount() : 0;
            if (count <= 0) continue;
            const ParamID id = queue->getParameterId();
            const bool midi = isMidiParameter(id);
            if (!midi && (!table.has(static_cast<int32>(id)) || passedOver[id])) continue;
            const int32 first = pass == 0 ? count - 1 : 0;
            const int32 last = pass == 0 ? count : count - 1;
            for (int32 p = first; p < last && pointCount < kMaxPointsIn; ++p) {
                int32 offset = 0;
                ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) != kResultOk || !std::isfinite(value)) continue;
                value = unitValue(value);
                core::Event event;
                if (midi) {
                    midiValues[id - kMidiParamBase].store(static_cast<float>(value), std::memory_order_relaxed);
                    event = midiOfParameter(id, value);
                } else {
                    if (offset <= 0) continue;  // set before the block
                    const auto index = static_cast<int32>(id);
                    float before = core->getParameter(index);
                    int32 beforeOffset = 0;
                    ParamValue beforeValue = 0.0;
                    if (p > 0 && queue->getPoint(p - 1, beforeOffset, beforeValue) == kResultOk && std::isfinite(beforeValue))
                        before = static_cast<float>(unitValue(beforeValue));
                    if (static_cast<float>(value) == before) continue;
                    event.kind = core::Event::Kind::parameter;
                    event.index = index;
                    event.value = static_cast<float>(value);
                }
                event.frame = frameOf(offset);
                points[pointCount++] = {event.frame, q * kMaxPointsIn + p, event};
            }
        }
    }
    for (int32 q = 0; q < queues; ++q)
        if (IParamValueQueue* queue = changes->getParameterData(q); queue && table.has(static_cast<int32>(queue->getParameterId())))
            passedOver[queue->getParameterId()] = false;
    std::sort(points, points + pointCount, [](const Point& a, const Point& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
    });
    pointsGiven = pointCount;

    int32 count = 0, n = 0, p = 0;
    while (n < notes || p < pointCount) {
        if (p < pointCount && (n >= notes || points[p].frame <= midiIn[n].frame))
            eventsIn[count++] = points[p++].event;
        else
            eventsIn[count++] = midiIn[n++];
    }
    return count;
}

// Each parameter's last event holds after the block, whether or not the core took the event.
void CoreComponent::settleParameterEvents() {
    for (int32 p = pointsGiven - 1; p >= 0; --p) {
        const core::Event& e = points[p].event;
        if (e.kind != core::Event::Kind::parameter || passedOver[e.index]) continue;
        passedOver[e.index] = true;
        if (core->getParameter(e.index) != e.value) core->setParameter(e.index, e.value);
    }
    for (int32 p = 0; p < pointsGiven; ++p)
        if (points[p].event.kind == core::Event::Kind::parameter) passedOver[points[p].event.index] = false;
    pointsGiven = 0;
}

void CoreComponent::sendToHost(const core::EventList& sent, IEventList* out, int32 frames) {
    if (!out) return;
    for (int32 i = 0; i < sent.count; ++i) {
        const core::Event& m = sent.events[i];
        if (m.kind != core::Event::Kind::midi) continue;
        const int32 status = m.bytes[0] & 0xF0;
        const auto channel = static_cast<int16>(m.bytes[0] & 0x0F);
        const auto d1 = static_cast<unsigned char>(m.bytes[1] & 0x7F);
        const auto d2 = static_cast<unsigned char>(m.bytes[2] & 0x7F);
        Event e{};
        e.busIndex = 0;
        e.sampleOffset = std::clamp<int32>(m.frame, 0, frames - 1);
        if (status == 0x90 && d2 > 0) {
            e.type = Event::kNoteOnEvent;
            e.noteOn = {channel, d1, 0.0f, static_cast<float>(d2) / 127.0f, 0, -1};
        } else if (status == 0x80 || status == 0x90) {
            e.type = Event::kNoteOffEvent;
            e.noteOff = {channel, d1, static_cast<float>(d2) / 127.0f, -1, 0.0f};
        } else if (status == 0xA0) {
            e.type = Event::kPolyPressureEvent;
            e.polyPressure = {channel, d1, static_cast<float>(d2) / 127.0f, -1};
        } else if (status == 0xB0 || status == 0xD0 || status == 0xE0) {
            e.type = Event::kLegacyMIDICCOutEvent;
            const auto number = static_cast<uint8>(status == 0xB0 ? d1 : status == 0xD0 ? kAfterTouch : kPitchBend);
            const auto value = static_cast<int8>(status == 0xB0 ? d2 : d1);
            e.midiCCOut = {number, static_cast<int8>(channel), value, static_cast<int8>(status == 0xE0 ? d2 : 0)};
        } else {
            continue;
        }
        out->addEvent(e);
    }
}

const core::Transport* CoreComponent::readTransport(const ProcessContext* context) {
    transport = {};
    if (context) {
        transport.valid = true;
        transport.playing = (context->state & ProcessContext::kPlaying) != 0;
        transport.tempoValid = (context->state & ProcessContext::kTempoValid) != 0;
        transport.tempo = context->tempo;
        transport.positionValid = (context->state & ProcessContext::kProjectTimeMusicValid) != 0;
        transport.songPosition = context->projectTimeMusic;
        transport.samplePosition = static_cast<double>(context->projectTimeSamples);
    }
    return &transport;
}

tresult CoreComponent::process(ProcessData& data) {
    const ProcessingHere here(processingHere, this);
    if (data.numSamples < 0) return kInvalidArgument;
    if (data.numSamples == 0 || !active) {
        applyParameterChangesNow(data.inputParameterChanges);
        reportChangedValues(data.outputParameterChanges);
        return data.numSamples == 0 ? kResultOk : kNotInitialized;
    }
    if (data.symbolicSampleSize != kSample32) return kResultFalse;
    const int32 frames = data.numSamples;

    float* outs[kMostChannels] = {};
    const int32 outSlots = std::min(facts.outputs, kMostChannels);
    if (data.numOutputs >= 1 && data.outputs && data.outputs[0].channelBuffers32)
        for (int32 c = 0; c < std::min(outSlots, data.outputs[0].numChannels); ++c) outs[c] = data.outputs[0].channelBuffers32[c];
    if (!outs[0]) {
        applyParameterChangesNow(data.inputParameterChanges);
        reportChangedValues(data.outputParameterChanges);
        return kResultOk;
    }

    // Inputs by bus; a channel the host gives none for reaches the core as null.
    float* mains[kMostChannels] = {};
    float* keys[kMostChannels] = {};
    const int32 mainSlots = std::min(facts.inputs, kMostChannels);
    const int32 keySlots = std::min(facts.keyInputs, kMostChannels);
    auto take = [&](int32 bus, float** into, int32 slots) {
        if (bus >= data.numInputs || !data.inputs || !data.inputs[bus].channelBuffers32) return;
        for (int32 c = 0; c < std::min(slots, data.inputs[bus].numChannels); ++c) into[c] = data.inputs[bus].channelBuffers32[c];
    };
    if (mainSlots > 0) take(0, mains, mainSlots);
    const bool keyOn = keySlots > 0 && keyActive;
    if (keyOn) take(keyBusIndex(), keys, keySlots);

    // In place, the core would read what it wrote: its inputs go through our own copy first.
    auto shared = [&](float* const* ins, int32 slots) {
        for (int32 c = 0; c < slots; ++c)
            for (int32 o = 0; o < outSlots; ++o)
                if (ins[c] && ins[c] == outs[o]) return true;
        return false;
    };
    if ((shared(mains, mainSlots) || (keyOn && shared(keys, keySlots))) && frames <= inputCopyFrames) {
        float* room = inputCopy.get();
        for (float** ins : {mains, keys})
            for (int32 c = 0; c < (ins == mains ? mainSlots : keySlots); ++c)
                if (ins[c]) {
                    std::copy_n(ins[c], frames, room);
                    ins[c] = room;
                    room += frames;
                }
    }

    core::ProcessBlock block;
    block.frames = frames;
    block.main = {mains, mainSlots};
    block.key = {keys, keyOn ? keySlots : 0};
    block.output = {outs, outSlots};
    const int32 eventCount = gatherEvents(data, frames);
    const core::EventList in{eventsIn, eventCount, eventCount};
    block.eventsIn = &in;
    core::EventList sent{eventsOut, 0, kMaxEventsOut};
    block.eventsOut = facts.midiOut ? &sent : nullptr;
    block.transport = facts.transport ? readTransport(data.processContext) : nullptr;
    if (facts.midiOut) {
        const SpinLockTryScope later(laterLock);
        if (later.held() && laterCount > 0) {
            sendToHost({eventsLater, laterCount, laterCount}, data.outputEvents, frames);
            laterCount = 0;
        }
    }
    core->process(block);
    settleParameterEvents();
    reportChangedValues(data.outputParameterChanges);

    for (int32 b = 0; b < data.numOutputs; ++b) data.outputs[b].silenceFlags = 0;
    sendToHost(sent, data.outputEvents, frames);
    return kResultOk;
}

}  // namespace vst3
