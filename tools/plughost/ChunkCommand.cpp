/*
 * Moves a plug-in's state between a file and an opened plug-in, one direction per run. Loading
 * restores the file first, then applies the sample and parameter options on top and prints the
 * parameters that result. Saving applies the same options before it asks for the chunk, so they
 * are in place when the state is read.
 */
#include <cstdio>
#include <vector>

#include "tools/plughost/Commands.h"
#include "tools/plughost/WholeFile.h"

namespace plughost {

int runChunk(int argc, char** argv) {
    Options options(argc, argv, 3, {"program", "strict"});
    if (!options.ok()) return usageError(options.errorText());
    if (auto name = options.unknown({"rate", "set", "save", "load", "program", "sample", "strict"}); !name.empty())
        return usageError("unknown option --" + name);
    // Equal answers mean both or neither were given, so exactly one direction gets past this line.
    if (options.has("save") == options.has("load")) return usageError("chunk needs either --save FILE or --load FILE");
    auto plugin = openPlugin(argv[2], options);
    if (!plugin) return 1;
    const bool program = options.has("program");
    plugin->resume();

    if (options.has("load")) {
        const std::string path = options.get("load");
        std::size_t loaded = 0;
        if (!loadChunkFile(*plugin, path, program, options.has("strict"), &loaded)) return 1;
        if (!applySampleOptions(*plugin, options) || !applySets(*plugin, options)) return 2;
        std::printf("loaded %zu bytes\n", loaded);
        for (int i = 0; i < plugin->numParams(); ++i)
            std::printf("%3d | %s | %s | %s | %.6f\n", i, plugin->paramName(i).c_str(), plugin->paramLabel(i).c_str(),
                        plugin->paramDisplay(i).c_str(), static_cast<double>(plugin->getParam(i)));
        return 0;
    }

    // The samples first, as render does, so that --set changes the selected slot's settings.
    if (!applySampleOptions(*plugin, options) || !applySets(*plugin, options)) return 2;
    const std::vector<std::uint8_t> bytes = plugin->getChunk(program);
    // An empty chunk returns before the write, so an earlier file of that name stays as it was.
    if (bytes.empty()) {
        std::fprintf(stderr, "plughost: the plug-in gave no chunk\n");
        return 1;
    }
    std::string error;
    if (!writeWholeFile(options.get("save"), bytes, error)) return usageError(error);
    std::printf("saved %zu bytes\n", bytes.size());
    return 0;
}

}  // namespace plughost
