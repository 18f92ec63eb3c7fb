// What a CLAP plug-in file holds. The file's own source defines clapPluginKinds, listing a
// descriptor and a maker of the core for each plug-in in it; ClapEntry.cpp exports clap_entry and
// the factory over that list.
#pragma once

#include <cstdint>
#include <memory>

#include "clap/abi/Plugin.h"
#include "core/PluginCore.h"

namespace clapadapter {

struct ClapPluginKind {
    const clap_plugin_descriptor* descriptor;
    // The core with its editor; null when it cannot be made.
    std::unique_ptr<core::PluginCore> (*make)();
};

// The plug-ins of this file, count of them; the list lives as long as the library.
const ClapPluginKind* clapPluginKinds(std::uint32_t& count);

}  // namespace clapadapter
