// Drumlet2 as a CLAP plug-in file: the core with its editor behind the CLAP adapter.
#include "clap/ClapEntry.h"
#include "trigger/plugin/Drumlet2.h"

namespace {

const char* const kFeatures[] = {"audio-effect", "drum", "sampler", "stereo", nullptr};
// The id is kept by hosts in their projects: it never changes.
const clap_plugin_descriptor kDescriptor = {kClapVersion, "example.morvane.drumlet2", "Drumlet2", "Morvane", "", "", "",
                                            "2.3.2", "Drum trigger and sample replacer", kFeatures};

std::unique_ptr<core::PluginCore> make() { return makeDrumlet2(); }

const clapadapter::ClapPluginKind kKinds[] = {{&kDescriptor, make}};

}  // namespace

const clapadapter::ClapPluginKind* clapadapter::clapPluginKinds(std::uint32_t& count) {
    count = 1;
    return kKinds;
}
