// Drumlet2 as a VST 3 plug-in: its core and editor behind the VST 3 adapter.
#include "trigger/plugin/Drumlet2.h"
#include "vst3/adapter/PluginClass.h"

const vst3::PluginClass& vst3::pluginClass() {
    // "Morv" "ane " "DrLt" "VST3": stored in hosts' projects, never to change.
    static const PluginClass drumlet2{{0x4D6F7276, 0x616E6520, 0x44724C74, 0x56535433}, "Fx|Drums",
                                      []() -> std::unique_ptr<core::PluginCore> { return makeDrumlet2(); }};
    return drumlet2;
}
