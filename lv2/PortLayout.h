// The order of a plug-in's LV2 ports: its audio inputs and outputs, a control port per
// parameter, the latency it reports, the control input (the host's transport, messages of the
// editor), MIDI in and MIDI out for a plug-in that takes or sends MIDI, and last the control output
// (messages to the editor). MIDI has ports of its own because hosts route MIDI ports as MIDI pins:
// on a track without MIDI, Ardour hands a port that takes MIDI neither the transport nor messages.
// MIDI out comes before the control output: Ardour 7 passes on nothing of a MIDI output that has
// another event output before it, so the notes would not reach the track (tests/system/ardour-midi.sh).
// Last, a plug-in's key input (the other microphones, for telling its drum from their bleed), as
// side-chain audio inputs.
#pragma once

#include <cstdint>
#include <cstring>

#include <cstddef>

#include "core/PluginCore.h"

struct PortLayout {
    uint32_t inputs = 0, outputs = 0, params = 0;
    bool midiIn = false, midiOut = false;
    uint32_t keys = 0;

    uint32_t firstInput() const { return 0; }
    uint32_t firstOutput() const { return inputs; }
    uint32_t firstParam() const { return inputs + outputs; }
    uint32_t latency() const { return firstParam() + params; }
    uint32_t events() const { return latency() + 1; }
    uint32_t midiInput() const { return latency() + 2; }                      // when midiIn
    uint32_t midiOutput() const { return latency() + 2 + (midiIn ? 1 : 0); }  // when midiOut
    uint32_t notify() const { return latency() + 2 + (midiIn ? 1 : 0) + (midiOut ? 1 : 0); }
    // The key input's channels come last, so that the ports before them keep the indices that
    // sessions saved before it hold.
    uint32_t firstKey() const { return notify() + 1; }
    uint32_t count() const { return firstKey() + keys; }

    // The layout of a plug-in with these facts and this many parameters.
    static PortLayout of(const core::PluginFacts& facts, size_t params) {
        PortLayout layout;
        layout.inputs = static_cast<uint32_t>(facts.inputs);
        layout.outputs = static_cast<uint32_t>(facts.outputs);
        layout.params = static_cast<uint32_t>(params);
        layout.keys = static_cast<uint32_t>(facts.keyInputs);
        layout.midiIn = facts.midiIn;
        layout.midiOut = facts.midiOut;
        return layout;
    }
};

// The URIs below the plug-in's own one that the adapter and its editor share.
#define ADAPTER_CHUNK_SUFFIX "#chunk"
#define ADAPTER_LIVE_SUFFIX "#live"
#define ADAPTER_WORDS_SUFFIX "#liveWords"
#define ADAPTER_EDITOR_SUFFIX "#editor"
// How far a learning has come, a key of the live values; a description the editor learns from,
// out; what it learned, in (as patch:Set of this property).
#define ADAPTER_LEARNING_SUFFIX "#learning"
#define ADAPTER_STROKE_SUFFIX "#stroke"
#define ADAPTER_LEARNED_SUFFIX "#learned"
// A chunk's part: where it begins in the chunk and the chunk's whole size (see ChunkParts.h).
#define ADAPTER_CHUNK_OFFSET_SUFFIX "#chunkOffset"
#define ADAPTER_CHUNK_TOTAL_SUFFIX "#chunkTotal"
