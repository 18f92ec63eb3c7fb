// The test core as a CLAP plug-in file.
#include "clap/ClapEntry.h"
#include "tests/clap/gain/GainCore.h"

namespace {

// CLAP reads the features up to the closing nullptr.
const char* const kFeatures[] = {"audio-effect", "utility", "stereo", nullptr};
const clap_plugin_descriptor kDescriptor = {kClapVersion, "example.morvane.testgain", "TestGain", "Morvane", "", "", "",
                                            "1.0.0", "A gain with a delay, for testing the CLAP adapter", kFeatures};
const clapadapter::ClapPluginKind kKinds[] = {{&kDescriptor, gaintest::makeGainCore}};

}  // namespace

// The count must match the entries of kKinds. The array is static, so the pointer stays valid
// after the return.
const clapadapter::ClapPluginKind* clapadapter::clapPluginKinds(std::uint32_t& count) {
    count = 1;
    return kKinds;
}
