// The order of an adapted plug-in's LV2 ports: its audio inputs and outputs, a control port per
// parameter, the latency it reports, then the event input (MIDI, the host's transport, messages of
// the editor) and the event output (MIDI the plug-in sends, messages to the editor).
#pragma once

#include <cstdint>

struct PortLayout {
    uint32_t inputs = 0, outputs = 0, params = 0;

    uint32_t firstInput() const { return 0; }
    uint32_t firstOutput() const { return inputs; }
    uint32_t firstParam() const { return inputs + outputs; }
    uint32_t latency() const { return firstParam() + params; }
    uint32_t events() const { return latency() + 1; }
    uint32_t notify() const { return latency() + 2; }
    uint32_t count() const { return latency() + 3; }
};

// The URIs below the plug-in's own one that the adapter and its editor share.
#define ADAPTER_CHUNK_SUFFIX "#chunk"
#define ADAPTER_LIVE_SUFFIX "#live"
