/*
 * Prints a plug-in's description and parameters after applying the given settings. A bad command
 * line stops it before the plug-in is opened, a failed open returns 1, and settings that can't be
 * applied return 2.
 */
#include <cstdio>

#include "tools/plughost/Commands.h"
#include "tools/plughost/PluginInstance.h"

namespace plughost {

int runInfo(int argc, char** argv) {
    Options options(argc, argv, 3, {});
    if (!options.ok()) return usageError(options.errorText());
    if (auto name = options.unknown({"rate", "set"}); !name.empty()) return usageError("unknown option --" + name);
    auto plugin = openPlugin(argv[2], options);
    if (!plugin) return 1;
    // Settings go in before anything is printed, so the values listed below already reflect them.
    if (!applySets(*plugin, options)) return 2;
    plugin->resume();
    // A CLAP plug-in also arrives as a PluginInstance; its own report replaces the general
    // listing.
    if (auto* vst2 = dynamic_cast<PluginInstance*>(plugin.get()); vst2 && vst2->clap()) return printClapInfo(*vst2);

    for (const auto& [name, value] : plugin->describe()) std::printf("%s: %s\n", name.c_str(), value.c_str());
    std::printf("parameters: %d\n", plugin->numParams());
    for (int i = 0; i < plugin->numParams(); ++i)
        std::printf("%3d | %s | %s | %s | %.6f\n", i, plugin->paramName(i).c_str(), plugin->paramLabel(i).c_str(),
                    plugin->paramDisplay(i).c_str(), static_cast<double>(plugin->getParam(i)));
    return 0;
}

}  // namespace plughost
