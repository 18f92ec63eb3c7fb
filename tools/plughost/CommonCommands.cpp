#include <cstdio>

#include "tools/plughost/Commands.h"

namespace plughost {

int usageError(const std::string& message) {
    std::fprintf(stderr, "plughost: %s\n", message.c_str());
    return 2;
}

std::unique_ptr<PluginInstance> openPlugin(const std::string& path, const Options& options) {
    std::string error;
    auto plugin = PluginInstance::load(path, &error);
    if (!plugin) {
        std::fprintf(stderr, "plughost: %s\n", error.c_str());
        return nullptr;
    }
    double rate = 44100.0;
    if (options.has("rate") && (!parseDouble(options.get("rate"), rate) || !(rate >= 1000.0 && rate <= 768000.0))) {
        usageError("--rate must be a sample rate in Hz");
        return nullptr;
    }
    long block = 512;
    if (options.has("block") && (!parseInt(options.get("block"), block) || block < 1 || block > 65536)) {
        usageError("--block must be 1 to 65536 frames");
        return nullptr;
    }
    plugin->setSampleRate(static_cast<float>(rate));
    plugin->setBlockSize(static_cast<int32>(block));
    return plugin;
}

bool applySets(PluginInstance& plugin, const Options& options) {
    for (const std::string& assignment : options.all("set")) {
        const size_t equals = assignment.rfind('=');
        if (equals == std::string::npos) {
            usageError("--set needs NAME_OR_INDEX=VALUE, got " + assignment);
            return false;
        }
        const std::string name = assignment.substr(0, equals);
        const int index = plugin.findParam(name);
        double value = 0;
        if (index < 0) {
            usageError("no parameter called " + name);
            return false;
        }
        if (!parseDouble(assignment.substr(equals + 1), value) || !(value >= 0.0 && value <= 1.0)) {
            usageError("the value of " + name + " must be a number from 0 to 1");
            return false;
        }
        plugin.setParam(index, static_cast<float>(value));
    }
    return true;
}

}  // namespace plughost
