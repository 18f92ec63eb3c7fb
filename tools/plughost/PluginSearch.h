// Finding a plug-in named on the command line without a folder, where hosts look for one.
#pragma once

#include <string>
#include <vector>

namespace plughost {

// What the search reads of the environment, so that a test can give its own.
struct PluginSearchPlaces {
    std::string vstPath;   // VST_PATH: folders, separated as the system separates a PATH
    std::string lv2Path;   // LV2_PATH
    std::string home;      // HOME
    std::string clapPath;  // CLAP_PATH
    std::string vst3Path;  // VST3_PATH
    static PluginSearchPlaces fromEnvironment();
};

// The file or bundle that name means. A name with a folder in it, or one that is there in the working
// folder, is taken as given. Otherwise it is looked for by its kind, where hosts look for that kind:
// an LV2 bundle (NAME.lv2, a folder) in LV2_PATH's folders, ~/.lv2, /usr/lib/lv2 and
// /usr/local/lib/lv2; a CLAP file (NAME.clap) in CLAP_PATH's folders, ~/.clap, /usr/lib/clap and
// /usr/local/lib/clap; a VST 3 bundle (NAME.vst3, a folder) in VST3_PATH's folders, ~/.vst3,
// /usr/lib/vst3 and /usr/local/lib/vst3; any other name in VST_PATH's folders, ~/.vst, /usr/lib/vst
// and /usr/local/lib/vst. Directly in each folder, in that order, then in their subfolders, as hosts
// scan them (the first path in name order where one folder's subfolders hold several). Empty when it
// is nowhere; searched then lists the folders looked in.
std::string findPlugin(const std::string& name, const PluginSearchPlaces& places, std::vector<std::string>* searched);

}  // namespace plughost
