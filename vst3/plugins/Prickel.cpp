// Prickel as a VST 3 plug-in: its core and editor behind the VST 3 adapter, listed as an instrument
// as its VST 2.x build is.
#include "spike/Prickel.h"
#include "vst3/adapter/PluginClass.h"

const vst3::PluginClass& vst3::pluginClass() {
    // "Morv" "ane " "PrKl" "VST3": stored in hosts' projects, never to change.
    static const PluginClass prickel{{0x4D6F7276, 0x616E6520, 0x50724B6C, 0x56535433}, "Instrument|Synth",
                                     []() -> std::unique_ptr<core::PluginCore> { return makePrickel(); }};
    return prickel;
}
