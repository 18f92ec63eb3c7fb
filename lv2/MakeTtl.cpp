// Writes a plug-in's bundle description (manifest.ttl and NAME.ttl) from its core's parameter table
// and facts, so that the ports always match the table the code has.
// Usage: make-ttl BUNDLE_DIR URI NAME BINARY CLASS [--sample-paths] [--ui UI_BINARY]
// --sample-paths: the plug-in's chunk holds sample paths, and it takes new samples as patch messages.
#include <cmath>
#include <cstdio>
#include <string>

#include <memory>

#include "core/PluginCore.h"
#include "lv2/LiveValues.h"
#include "lv2/PortLayout.h"
#include "lv2/PortParams.h"

namespace {

// Turns free text into a Turtle string literal, quotes included. A double quote or backslash in
// the text would end or distort the literal, so each gets a backslash before it: 5" becomes "5\"".
// Other characters go through as they are.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Nine significant digits are enough for a float to read back as the same value, so the limits in
// the description match those in the code. A whole value such as 1 prints as "1" and leaves as
// "1.0", while 0.25 and 1e+10 stay as printed. Looking for 'n' keeps the suffix off "inf" and
// "nan".
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string s = text;
    // Turtle reads a number without a point or exponent as an integer.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Writes one audio port. The channel count picks the naming: two channels give in_l and in_r,
// while any other count is numbered from one, so a mono input is in_1. Hosts identify ports by
// symbol, so changing this scheme breaks saved sessions and connections. The block ends without a
// separator because the caller's next() writes the commas.
void writePin(FILE* f, uint32_t index, bool input, uint32_t channel, uint32_t channels) {
    const char* side = input ? "in" : "out";
    const char* sideName = input ? "In" : "Out";
    std::string symbol, name;
    if (channels == 2) {
        symbol = std::string(side) + (channel == 0 ? "_l" : "_r");
        name = std::string(sideName) + (channel == 0 ? " L" : " R");
    } else {
        symbol = std::string(side) + "_" + std::to_string(channel + 1);
        name = std::string(sideName) + " " + std::to_string(channel + 1);
    }
    std::fprintf(f, "    [\n        a lv2:AudioPort, lv2:%sPort ;\n        lv2:index %u ;\n", input ? "Input" : "Output", index);
    std::fprintf(f, "        lv2:symbol \"%s\" ;\n        lv2:name \"%s\" ;\n    ]", symbol.c_str(), name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // The program name and five positional arguments make six; the options start at argv[6].
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR URI NAME BINARY CLASS [--sample-paths] [--ui UI_BINARY]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1], uri = argv[2], name = argv[3], binary = argv[4], pluginClass = argv[5];
    std::string uiBinary;
    bool samplePaths = false;
    // Options may come in either order, and unknown ones are ignored. "--ui" takes the argument
    // after it; as the last word it has none, so uiBinary stays empty and no editor is described.
    for (int i = 6; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sample-paths")
            samplePaths = true;
        else if (arg == "--ui" && i + 1 < argc)
            uiBinary = argv[++i];
    }
    // The manifest, the ui:ui link and the UI's own description all use this URI, and hosts join
    // the three by it.
    const std::string uiUri = uri + "#ui";

    // The parameter table and facts are read from a live core, so one has to be made even though
    // no audio is processed.
    std::unique_ptr<core::PluginCore> plugin = makeBundleCore();
    if (!plugin) {
        std::fprintf(stderr, "the plug-in could not be made\n");
        return 1;
    }
    const std::vector<PortParam> params = portParamsOf(plugin->parameterTable());
    // Each lv2:index written below comes from this layout, not from a running count. The order of
    // the blocks in the file can therefore change without renumbering ports, but the layout has to
    // agree with the one the running plug-in uses.
    const PortLayout layout = PortLayout::of(plugin->facts(), params.size());
    const std::string vendor = plugin->facts().vendor;
    // Both halves are needed: a core that has an editor and a binary to show it. If either is
    // missing, both files leave the UI out altogether.
    const bool hasEditor = plugin->editor() != nullptr && !uiBinary.empty();

    const std::string manifestPath = dir + "/manifest.ttl", pluginPath = dir + "/" + name + ".ttl";
    FILE* m = std::fopen(manifestPath.c_str(), "w");
    if (!m) {
        std::perror(manifestPath.c_str());
        return 1;
    }
    std::fprintf(m, "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n");
    std::fprintf(m, "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n");
    // Hosts read the manifest of every bundle when they scan, so it holds just the type, the
    // binary and a seeAlso link to the full description. The links are relative to the bundle
    // directory, which is why NAME.ttl here has to match pluginPath.
    std::fprintf(m, "<%s>\n    a lv2:Plugin ;\n    lv2:binary <%s> ;\n    rdfs:seeAlso <%s.ttl> .\n", uri.c_str(),
                 binary.c_str(), name.c_str());
    if (hasEditor)
        std::fprintf(m, "\n<%s>\n    a ui:X11UI ;\n    ui:binary <%s> ;\n    rdfs:seeAlso <%s.ttl> .\n", uiUri.c_str(),
                     uiBinary.c_str(), name.c_str());
    std::fclose(m);

    FILE* f = std::fopen(pluginPath.c_str(), "w");
    // manifest.ttl is already written at this point; the exit status is what tells the caller that
    // the bundle is incomplete.
    if (!f) {
        std::perror(pluginPath.c_str());
        return 1;
    }
    // Turtle needs a prefix declared before it is used, so a term from another vocabulary added
    // below also needs its line here.
    std::fprintf(f,
                 "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                 "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                 "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                 "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                 "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                 "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                 "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                 "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                 "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
                 "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                 "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
                 "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                 "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                 "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                 "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
                 "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n");
    // The class goes in unquoted, so it must already be a Turtle term with one of the prefixes
    // above, such as lv2:ReverbPlugin. The name is plain text and is escaped.
    std::fprintf(f, "<%s>\n    a lv2:Plugin, %s ;\n    doap:name %s ;\n", uri.c_str(), pluginClass.c_str(), quoted(name).c_str());
    if (!vendor.empty()) std::fprintf(f, "    doap:maintainer [ foaf:name %s ] ;\n", quoted(vendor).c_str());
    // These features are optional, so a host that lacks one, a worker for instance, may still load
    // the plug-in, which then has to do without it.
    std::fprintf(f, "    lv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, state:mapPath, state:freePath, work:schedule ;\n");
    std::fprintf(f, "    lv2:extensionData state:interface, work:interface ;\n");
    // Points at the parameter that is declared after the port list; the #sample suffix must be the
    // same in both places.
    if (samplePaths) std::fprintf(f, "    patch:writable <%s#sample> ;\n", uri.c_str());
    if (hasEditor) std::fprintf(f, "    ui:ui <%s> ;\n", uiUri.c_str());
    std::fprintf(f, "    lv2:port\n");
    bool first = true;
    // Called before each port, it writes the comma that parts it from the one before. Since the
    // blocks carry no comma themselves, optional ports can be left out without leaving a stray
    // one.
    auto next = [&] {
        if (!first) std::fprintf(f, ",\n");
        first = false;
    };
    for (uint32_t c = 0; c < layout.inputs; ++c) {
        next();
        writePin(f, layout.firstInput() + c, true, c, layout.inputs);
    }
    for (uint32_t c = 0; c < layout.outputs; ++c) {
        next();
        writePin(f, layout.firstOutput() + c, false, c, layout.outputs);
    }
    for (const PortParam& p : params) {
        next();
        // p.index counts from the first parameter, so the audio ports that the layout puts
        // elsewhere do not disturb it.
        std::fprintf(f, "    [\n        a lv2:InputPort, lv2:ControlPort ;\n        lv2:index %u ;\n", layout.firstParam() + p.index);
        std::fprintf(f, "        lv2:symbol \"%s\" ;\n        lv2:name %s ;\n", p.symbol.c_str(), quoted(p.name).c_str());
        std::fprintf(f, "        lv2:default %s ;\n        lv2:minimum %s ;\n        lv2:maximum %s ;\n", number(p.portDefault).c_str(),
                     number(p.portMin).c_str(), number(p.portMax).c_str());
        std::string props;
        // Joins properties with commas: a Steps parameter that is also an enumeration gives
        // "lv2:integer, lv2:enumeration". With no properties the whole line is dropped, as an
        // empty object list is not valid Turtle.
        auto prop = [&](const char* what) { props += props.empty() ? what : std::string(", ") + what; };
        if (p.kind == PortParam::Kind::Toggle) prop("lv2:toggled");
        if (p.kind == PortParam::Kind::Steps) prop("lv2:integer");
        if (p.enumeration) prop("lv2:enumeration");
        if (!props.empty()) std::fprintf(f, "        lv2:portProperty %s ;\n", props.c_str());
        // A unit is written just for continuous parameters, and p.info must be set for them. An
        // empty result from lv2UnitOf means there is no unit to state.
        if (p.kind == PortParam::Kind::Continuous) {
            const std::string unit = lv2UnitOf(p.info->unit);
            if (!unit.empty()) std::fprintf(f, "        units:unit %s ;\n", unit.c_str());
        }
        const std::vector<PortStep>& points = p.scalePoints;
        // All points form one object list, such as [ rdfs:label "Off" ; rdf:value 0.0 ], [
        // rdfs:label "On" ; rdf:value 1.0 ], hence the comma before each point but the first.
        if (p.kind != PortParam::Kind::Plain && !points.empty()) {
            std::fprintf(f, "        lv2:scalePoint");
            for (size_t i = 0; i < points.size(); ++i)
                std::fprintf(f, "%s [ rdfs:label %s ; rdf:value %s ]", i ? "," : "", quoted(points[i].text).c_str(),
                             number(points[i].x).c_str());
            std::fprintf(f, " ;\n");
        }
        std::fprintf(f, "    ]");
    }
    // Hosts read this output to line the plug-in up with other tracks; lv2:reportsLatency is what
    // marks it, not its name.
    next();
    std::fprintf(f,
                 "    [\n        a lv2:OutputPort, lv2:ControlPort ;\n        lv2:index %u ;\n        lv2:symbol \"latency\" ;\n"
                 "        lv2:name \"Latency\" ;\n        lv2:portProperty lv2:reportsLatency, lv2:integer, pprops:notOnGUI ;\n"
                 "        lv2:minimum 0 ;\n        lv2:maximum 192000 ;\n        units:unit units:frame ;\n    ]",
                 layout.latency());
    // The control designation makes this the port where hosts send transport positions and patch
    // messages. As with the other optional connections below, the host may leave it unconnected,
    // so the running code must accept a null buffer.
    next();
    std::fprintf(f,
                 "    [\n        a lv2:InputPort, atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
                 "        atom:supports time:Position, patch:Message ;\n        lv2:designation lv2:control ;\n"
                 "        lv2:index %u ;\n        lv2:symbol \"events_in\" ;\n        lv2:name \"Control In\" ;\n"
                 "        lv2:portProperty lv2:connectionOptional ;\n        rsz:minimumSize 16384 ;\n    ]",
                 layout.events());
    // The UI's portNotification at the end of the file refers to this port by its symbol,
    // events_out, so the two must change together.
    next();
    std::fprintf(f,
                 "    [\n        a lv2:OutputPort, atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
                 "        atom:supports patch:Message ;\n        lv2:designation lv2:control ;\n"
                 "        lv2:index %u ;\n        lv2:symbol \"events_out\" ;\n        lv2:name \"Control Out\" ;\n"
                 "        lv2:portProperty lv2:connectionOptional ;\n        rsz:minimumSize 16384 ;\n    ]",
                 layout.notify());
    // MIDI has a port of its own, apart from events_in, and the port exists just when the layout
    // says so.
    if (layout.midiIn) {
        next();
        std::fprintf(f,
                     "    [\n        a lv2:InputPort, atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
                     "        atom:supports midi:MidiEvent ;\n        lv2:index %u ;\n        lv2:symbol \"midi_in\" ;\n"
                     "        lv2:name \"MIDI In\" ;\n        lv2:portProperty lv2:connectionOptional ;\n    ]",
                     layout.midiInput());
    }
    if (layout.midiOut) {
        next();
        std::fprintf(f,
                     "    [\n        a lv2:OutputPort, atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
                     "        atom:supports midi:MidiEvent ;\n        lv2:index %u ;\n        lv2:symbol \"midi_out\" ;\n"
                     "        lv2:name \"MIDI Out\" ;\n        lv2:portProperty lv2:connectionOptional ;\n"
                     "        rsz:minimumSize 8192 ;\n    ]",
                     layout.midiOutput());
    }
    // Side-chain inputs. A pair becomes key_l and key_r, and a single one is plain "key".
    for (uint32_t c = 0; c < layout.keys; ++c) {
        next();
        const char* side = layout.keys == 2 ? (c == 0 ? "_l" : "_r") : "";
        const char* sideName = layout.keys == 2 ? (c == 0 ? " L" : " R") : "";
        std::fprintf(f,
                     "    [\n        a lv2:AudioPort, lv2:InputPort ;\n        lv2:index %u ;\n        lv2:symbol \"key%s\" ;\n"
                     "        lv2:name \"Key%s\" ;\n        lv2:portProperty lv2:isSideChain, lv2:connectionOptional ;\n    ]",
                     layout.firstKey() + c, side, sideName);
    }
    // The full stop ends the plug-in's statement, so it has to follow the last port; what comes
    // after describes other subjects.
    std::fprintf(f, " .\n");
    // The atom:Path range tells a host that the value is a file, so it can offer a file chooser
    // for it.
    if (samplePaths)
        std::fprintf(f, "\n<%s#sample>\n    a lv2:Parameter ;\n    rdfs:label \"Add sample\" ;\n    rdfs:range atom:Path .\n", uri.c_str());
    // portNotification asks the host to pass whole atoms from events_out on to the UI, which is
    // how messages from the plug-in reach the editor.
    if (hasEditor)
        std::fprintf(f,
                     "\n<%s>\n    a ui:X11UI ;\n    lv2:requiredFeature urid:map ;\n    lv2:optionalFeature ui:parent, ui:resize ;\n"
                     "    lv2:extensionData ui:idleInterface, ui:showInterface ;\n"
                     "    ui:portNotification [ ui:plugin <%s> ; lv2:symbol \"events_out\" ; ui:protocol atom:eventTransfer ] .\n",
                     uiUri.c_str(), uri.c_str());
    std::fclose(f);
    return 0;
}
