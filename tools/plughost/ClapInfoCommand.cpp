// plughost info for a CLAP file: what a CLAP host reads of the plug-in.
#include <cstdio>
#include <string>

#include "platform/EditorWindow.h"
#include "tools/plughost/ClapEffect.h"
#include "tools/plughost/Commands.h"
#include "tools/plughost/PluginInstance.h"

namespace plughost {

namespace {

// Dialects are a bit set: a port with the CLAP and MIDI bits gives "clap midi", and one with none
// of these bits an empty string.
std::string dialectNames(std::uint32_t dialects) {
    std::string text;
    for (const auto& [bit, name] : {std::pair{CLAP_NOTE_DIALECT_CLAP, "clap"}, std::pair{CLAP_NOTE_DIALECT_MIDI, "midi"},
                                    std::pair{CLAP_NOTE_DIALECT_MIDI_MPE, "mpe"}, std::pair{CLAP_NOTE_DIALECT_MIDI2, "midi2"}})
        if (dialects & bit) text += std::string(text.empty() ? "" : " ") + name;
    return text;
}

// Each name brings its own comma, so the result can follow the default value directly and vanishes
// when no flag is set. A stepped, automatable parameter gives ", stepped, automatable".
std::string paramFlagNames(std::uint32_t flags) {
    std::string text;
    for (const auto& [bit, name] : {std::pair{CLAP_PARAM_IS_STEPPED, "stepped"}, std::pair{CLAP_PARAM_IS_ENUM, "enum"},
                                    std::pair{CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
                                    std::pair{CLAP_PARAM_IS_HIDDEN, "hidden"}, std::pair{CLAP_PARAM_IS_READONLY, "readonly"}})
        if (flags & bit) text += std::string(", ") + name;
    return text;
}

}  // namespace

// Needs a plug-in opened from a CLAP file, as it goes straight to the instance behind it. Ports,
// ranges and flags come from that instance, the parameter texts and values through PluginInstance.
int printClapInfo(PluginInstance& plugin) {
    ClapInstance& clap = *plugin.clap()->instance();
    const clap_plugin_descriptor& d = clap.descriptor();
    // Vendor, version and description may be null and then print as nothing. The name and id need
    // no such care, because ClapInstance::load rejects a descriptor without them.
    auto text = [](const char* s) { return s ? s : ""; };
    std::printf("name: %s\n", d.name);
    std::printf("vendor: %s\n", text(d.vendor));
    std::printf("format: CLAP %u.%u.%u\n", d.clap_version.major, d.clap_version.minor, d.clap_version.revision);
    std::printf("id: %s\n", d.id);
    std::printf("version: %s\n", text(d.version));
    std::printf("description: %s\n", text(d.description));
    std::string features;
    for (const char* const* f = d.features; f && *f; ++f) features += std::string(features.empty() ? "" : " ") + *f;
    std::printf("features: %s\n", features.c_str());
    for (bool input : {true, false})
        for (std::size_t i = 0; i < clap.audioPorts(input).size(); ++i) {
            const clap_audio_port_info& p = clap.audioPorts(input)[i];
            // The number is the port's place in the list and the id is the plug-in's own, so the
            // two may differ. Without a port type its comma goes too.
            std::printf("audio %s %zu: %s, id %u, %u channels%s%s%s\n", input ? "input" : "output", i, p.name, p.id,
                        p.channel_count, p.port_type ? ", " : "", text(p.port_type),
                        (p.flags & CLAP_AUDIO_PORT_IS_MAIN) ? ", main" : "");
        }
    for (bool input : {true, false})
        for (std::size_t i = 0; i < clap.notePorts(input).size(); ++i) {
            const clap_note_port_info& p = clap.notePorts(input)[i];
            // The preferred dialect is a single bit of the same set, so the same function names
            // it.
            std::printf("note %s %zu: %s, id %u, dialects %s, prefers %s\n", input ? "input" : "output", i, p.name, p.id,
                        dialectNames(p.supported_dialects).c_str(), dialectNames(p.preferred_dialect).c_str());
        }
    // 0 also stands for a plug-in without the latency extension.
    std::printf("latency: %u\n", clap.latency());
    std::printf("state: %s\n", clap.extension(CLAP_EXT_STATE) ? "yes" : "no");
    // guiSupported asks for an embedded editor, so a plug-in that offers only a floating window
    // prints "none".
    std::printf("editor: %s\n", clap.guiSupported(platform::windowSystem()) ? platform::windowSystem() : "none");
    std::printf("parameters: %zu\n", clap.parameters().size());
    for (std::size_t i = 0; i < clap.parameters().size(); ++i) {
        const clap_param_info& p = clap.parameters()[i];
        const int index = static_cast<int>(i);
        // The columns up to the value are those runChunk prints after a load. The range and
        // default behind them are plain values, not 0..1.
        std::printf("%3d | %s | %s | %s | %.6f | id %u, %g to %g, default %g%s\n", index, plugin.paramName(index).c_str(),
                    plugin.paramLabel(index).c_str(), plugin.paramDisplay(index).c_str(),
                    static_cast<double>(plugin.getParam(index)), p.id, p.min_value, p.max_value, p.default_value,
                    paramFlagNames(p.flags).c_str());
    }
    return 0;
}

}  // namespace plughost
