// plughost: a command-line VST 2.x and CLAP host. It loads a plug-in file as a DAW does and prints what a
// host sees, renders audio through it, times it, saves and loads its program chunks and shows its editor.
#include <cstdio>
#include <cstring>

#include "tools/plughost/Commands.h"

namespace {

void printUsage() {
    std::fputs(
        "usage: plughost COMMAND PLUGIN [options]\n"
        "  PLUGIN: a VST 2.x library, or a CLAP file (NAME.clap: its first plug-in)\n"
        "  info PLUGIN [--rate HZ] [--set NAME_OR_INDEX=VALUE]...\n"
        "      names, ids, flags, ins and outs, and every parameter\n"
        "  render PLUGIN --out OUT.wav [--in IN.wav] [--seconds S] [--set NAME_OR_INDEX=VALUE]...\n"
        "      [--rate HZ] [--block N] [--chunk FILE | --program-chunk FILE] [--sample PATH]...\n"
        "      [--note SECONDS:KEY:VELOCITY[:LENGTH]]... [--midi FILE.mid]... [--tempo BPM] [--start PPQ]\n"
        "      offline processing into a 32-bit float WAV; --seconds cuts or pads the input (an\n"
        "      instrument needs no input), --sample loads Drumlet2's samples, --note plays a note\n"
        "      (LENGTH 0.1 s unless given), --midi a Standard MIDI File, --tempo and --start (in\n"
        "      quarter notes) set the host's transport (120 BPM from 0 unless given)\n"
        "      [--hits-out HITS.mid] the MIDI the plug-in sends, as a Standard MIDI File in time\n"
        "      with the output\n"
        "  bench PLUGIN [the options of render, without --out] [--repeat N]\n"
        "      the same processing N times over (default 1), timed: nanoseconds per frame\n"
        "  chunk PLUGIN (--save FILE | --load FILE) [--program] [--sample PATH]... [--set ...]\n"
        "      program chunks to and from files (bank chunk unless --program); --sample as for render\n"
        "  editor PLUGIN --png OUT.png [--set ...] [--idle N] [--in IN.wav]\n"
        "      the editor drawn headless into a PNG, after N idles (default 1); with --in, after\n"
        "      playing IN.wav through the plug-in with an idle every 33 ms of audio\n"
        "  editor PLUGIN --window [--seconds S] [--calls] [--set ...] [--in IN.wav]\n"
        "      the editor in a window, idled at 30 Hz until closed or S seconds passed;\n"
        "      --calls prints automation and edit brackets, then the edited values; with --in,\n"
        "      IN.wav plays through the plug-in once, in real time on a thread of its own\n"
        "  analyze PLUGIN --in TRACK.wav [--set ...] [--rate HZ] [--block N] [--png PLOT.png [--from S] [--to S]]\n"
        "      a trigger's hits in the track (from its \"Hit Note\" MIDI), the loudest detector peaks\n"
        "      below its level (from \"Filter Listen\"), and settings that part hits from bleed, on a\n"
        "      line of --set options; what --set gave stays; --png draws input, detector, level, hits\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        printUsage();
        return 2;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "info") == 0) return plughost::runInfo(argc, argv);
    if (std::strcmp(command, "render") == 0) return plughost::runRender(argc, argv);
    if (std::strcmp(command, "bench") == 0) return plughost::runBench(argc, argv);
    if (std::strcmp(command, "chunk") == 0) return plughost::runChunk(argc, argv);
    if (std::strcmp(command, "editor") == 0) return plughost::runEditor(argc, argv);
    if (std::strcmp(command, "analyze") == 0) return plughost::runAnalyze(argc, argv);
    printUsage();
    return 2;
}
