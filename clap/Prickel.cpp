// Prickel as a CLAP plug-in file: the core with its editor behind the CLAP adapter.
#include <new>

#include "clap/ClapEntry.h"
#include "spike/Prickel.h"

namespace {

const char* const kFeatures[] = {"instrument", "drum-machine", "stereo", nullptr};
// The id is kept by hosts in their projects: it never changes.
const clap_plugin_descriptor kDescriptor = {kClapVersion, "example.morvane.prickel", "Prickel", "Morvane", "", "", "",
                                            "1.1.1", "Step-sequenced spike generator", kFeatures};

std::unique_ptr<core::PluginCore> make() { return makePrickel(); }

const clapadapter::ClapPluginKind kKinds[] = {{&kDescriptor, make}};

}  // namespace

const clapadapter::ClapPluginKind* clapadapter::clapPluginKinds(std::uint32_t& count) {
    count = 1;
    return kKinds;
}
