// plughost: a command-line VST 2.x and CLAP host. It loads a plug-in file as a DAW does and prints what a
// host sees, renders audio through it, times it, saves and loads its program chunks and shows its editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/plughost/Commands.h"
#include "tools/plughost/Help.h"

namespace {

bool asksForHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        plughost::printOverview(stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (asksForHelp(argv[1]) || command == "help") {
        // "plughost help render" as "plughost render --help".
        if (argc > 2 && plughost::printCommandHelp(argv[2], stdout)) return 0;
        plughost::printOverview(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s\n", plughost::versionText());
        return 0;
    }
    if (!plughost::isCommand(command)) {
        std::fprintf(stderr, "plughost: no command called %s\n\n", command.c_str());
        plughost::printOverview(stderr);
        return 2;
    }
    // Asked anywhere after the command, help is all that happens: "info --help" loads no file
    // called --help.
    for (int i = 2; i < argc; ++i)
        if (asksForHelp(argv[i])) {
            plughost::printCommandHelp(command, stdout);
            return 0;
        }
    if (argc < 3) {
        std::fprintf(stderr, "plughost: %s needs a plug-in file\n\n", command.c_str());
        plughost::printCommandHelp(command, stderr);
        return 2;
    }
    if (command == "info") return plughost::runInfo(argc, argv);
    if (command == "render") return plughost::runRender(argc, argv);
    if (command == "bench") return plughost::runBench(argc, argv);
    if (command == "chunk") return plughost::runChunk(argc, argv);
    if (command == "editor") return plughost::runEditor(argc, argv);
    return plughost::runAnalyze(argc, argv);
}
