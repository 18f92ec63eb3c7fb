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

bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool applyChunkOptions(PluginInstance& plugin, const Options& options) {
    for (const char* name : {"chunk", "program-chunk"}) {
        if (!options.has(name)) continue;
        const std::string path = options.get(name);
        std::vector<std::uint8_t> bytes;
        if (!readFileBytes(path, bytes)) {
            usageError("cannot read " + path);
            return false;
        }
        if (!plugin.setChunk(bytes, name[0] == 'p')) {
            std::fprintf(stderr, "plughost: the plug-in refused the chunk in %s\n", path.c_str());
            return false;
        }
    }
    return true;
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
