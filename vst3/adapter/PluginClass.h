// What a plug-in's VST 3 build adds to its core: the class identifier hosts store in their projects,
// the category hosts sort it by, and how to make the core.
#pragma once

#include <memory>

#include "core/PluginCore.h"
#include "vst3/Base.h"

namespace vst3 {

struct PluginClass {
    uint32 classId[4];          // the component's class identifier as four words; never changes
    const char* subCategories;  // e.g. "Fx|Drums" or "Instrument|Synth"
    // A new core with its editor; null when memory ran out.
    std::unique_ptr<core::PluginCore> (*make)();
};

// Defined once by each plug-in's VST 3 entry file.
const PluginClass& pluginClass();

}  // namespace vst3
