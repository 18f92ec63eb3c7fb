#include <cstdio>

#include "tools/plughost/Commands.h"

namespace plughost {

namespace {

std::string fourChars(int32 id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

std::string flagNames(int32 flags) {
    static const struct {
        int32 bit;
        const char* name;
    } names[] = {{effFlagsHasEditor, "editor"},       {effFlagsHasClip, "clip"},
                 {effFlagsHasVu, "vu"},               {effFlagsCanMono, "mono"},
                 {effFlagsCanReplacing, "replacing"}, {effFlagsProgramChunks, "chunks"},
                 {effFlagsIsSynth, "synth"},          {effFlagsNoSoundInStop, "nosoundinstop"},
                 {effFlagsCanDoubleReplacing, "double"}};
    std::string text;
    for (const auto& n : names)
        if (flags & n.bit) text += std::string(text.empty() ? "" : " ") + n.name;
    return text;
}

}  // namespace

int runInfo(int argc, char** argv) {
    Options options(argc, argv, 3, {});
    if (!options.ok()) return usageError(options.errorText());
    if (auto name = options.unknown({"rate", "set"}); !name.empty()) return usageError("unknown option --" + name);
    auto plugin = openPlugin(argv[2], options);
    if (!plugin) return 1;
    if (!applySets(*plugin, options)) return 2;
    plugin->resume();
    if (plugin->clap()) return printClapInfo(*plugin);

    const AEffect* e = plugin->effect();
    std::printf("name: %s\n", plugin->effectName().c_str());
    std::printf("vendor: %s\n", plugin->vendorString().c_str());
    std::printf("product: %s\n", plugin->productString().c_str());
    std::printf("version: %d\n", plugin->vendorVersion());
    std::printf("unique id: %s\n", fourChars(e->uniqueID).c_str());
    std::printf("category: %d\n", static_cast<int>(plugin->dispatch(effGetPlugCategory)));
    std::printf("inputs: %d\n", e->numInputs);
    std::printf("outputs: %d\n", e->numOutputs);
    std::printf("flags: 0x%x %s\n", e->flags, flagNames(e->flags).c_str());
    std::printf("programs: %d\n", e->numPrograms);
    std::printf("program: %s\n", plugin->programName().c_str());
    std::printf("tail: %d\n", static_cast<int>(plugin->dispatch(effGetTailSize)));
    std::printf("midi input: %s\n", plugin->canDo("receiveVstMidiEvent") == 1 ? "yes" : "no");
    std::printf("parameters: %d\n", e->numParams);
    for (int i = 0; i < e->numParams; ++i)
        std::printf("%3d | %s | %s | %s | %.6f\n", i, plugin->paramName(i).c_str(), plugin->paramLabel(i).c_str(),
                    plugin->paramDisplay(i).c_str(), static_cast<double>(plugin->getParam(i)));
    return 0;
}

}  // namespace plughost
