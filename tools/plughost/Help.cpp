/*
 * Holds the command line's help as one table and prints it in two forms: an overview with one line
 * per command, and the full help of a single command. The same table decides which command names
 * exist, through find, so a name and its help cannot drift apart. Descriptions and option texts
 * are stored as single long strings and broken into lines only when printed, by wrapWords. The
 * caller chooses the stream, and nothing is changed after the table is built.
 */
#include "tools/plughost/Help.h"

#include <cstring>
#include <string>
#include <vector>

namespace plughost {

namespace {

// Both pointers refer to string literals, so nothing is owned or freed. The text should hold plain
// spaces only: a newline in it would count as part of a word and upset the line width.
struct OptionHelp {
    const char* option;  // as typed, with its value
    const char* text;    // lines after the first are indented under it
};

// The name is matched exactly as typed and also printed in the overview's column. The synopsis and
// summary are printed as they stand, without wrapping, so they have to be kept short by hand; only
// the description is wrapped.
struct CommandHelp {
    const char* name;
    const char* synopsis;
    const char* summary;      // the overview's line
    const char* description;  // the help's paragraph
    // Printed in this order. The vector lets each command have its own number of options, and is
    // why the table below is const while the shared options are constexpr.
    std::vector<OptionHelp> options;
};

// Options several commands share, with the same meaning.
constexpr OptionHelp kSet = {"--set NAME_OR_INDEX=VALUE",
                             "a parameter by its name or index, value 0 to 1; for Drumlet2 and Prickel also in "
                             "the parameter's unit (\"Trigger Level=-16 dB\", \"HighCut Freq=150 Hz\", "
                             "\"Hold time=40 ms\", kHz, s, st, oct, %), a note (\"Hit Note=C1\") or a named "
                             "position (\"off\", \"loop\"); repeatable, the last one of a parameter counts"};
// Ranges given in these texts are words only and check nothing; the limits are enforced where a
// command parses its options, as runEditor does for the 1 to 100000 of --idle. Change both
// together.
constexpr OptionHelp kBlock = {"--block N", "frames per processing call, 1 to 65536 (512)"};
constexpr OptionHelp kChunk = {"--chunk FILE", "a bank chunk (as chunk --save writes it) loaded first"};
constexpr OptionHelp kProgramChunk = {"--program-chunk FILE", "a program chunk loaded first"};
constexpr OptionHelp kStrict = {"--strict",
                                "fail where an input holds less than it promises: a chunk naming samples that "
                                "are missing or unreadable, an audio file cut short, a MIDI file short of its "
                                "tracks (each is named either way; without it, what is there is used)"};
// Listed for render, bench and chunk only; editor and analyze do not offer it.
constexpr OptionHelp kSample = {"--sample PATH",
                                "a sample for Drumlet2 (WAV or AIFF), up to nine, in slot order, with the "
                                "velocity zones and the pitch that loading them in the editor gives"};
constexpr OptionHelp kHelp = {"--help", "this text"};

// The order here is the order of the overview. An entry makes a name known to isCommand and gives
// it help, but does not run anything, and its options must agree with those the command accepts:
// runEditor, for one, refuses any option missing from its own list. The vectors are filled during
// static initialization, so the lookups should not be called from another file's static
// constructors.
const CommandHelp kCommands[] = {
    {"info", "plughost info PLUGIN [--rate HZ] [--set NAME_OR_INDEX=VALUE]...",
     "names, ids, flags, ins and outs, and every parameter",
     "Prints what a host sees of the plug-in: names, vendor, version, unique id, category, inputs, "
     "outputs, flags, programs, and one line per parameter (index, name, label, display, value).",
     {{"--rate HZ", "the sample rate the plug-in is told (44100)"}, kSet, kHelp}},
    {"render", "plughost render PLUGIN --out OUT.wav (--in IN.wav | --seconds S) [options]",
     "offline processing of a file (or of silence, for an instrument) into a float WAV",
     "Processes audio offline through the plug-in, as a DAW does, into a 32-bit float WAV file, with the "
     "plug-in's latency compensated. A progress line shows on a terminal.",
     {{"--in IN.wav", "the input: a WAV or AIFF file of one or two channels, rendered at its own rate"},
      {"--out OUT.wav", "the output file"},
      {"--seconds S", "the length: cuts the input or pads it with silence; without --in, S seconds of "
                      "silence go in (an instrument needs no input)"},
      {"--rate HZ", "the sample rate (44100 without --in); with --in it must be the file's own rate"},
      kBlock,
      kSet,
      kChunk,
      kProgramChunk,
      kStrict,
      kSample,
      {"--key KEY.wav", "the plug-in's key input (Drumlet2's other microphones, for \"Key Margin\"), beside "
                        "the input from its first frame, at the same rate; a CLAP file or VST 3 bundle has one"},
      {"--note SECONDS:KEY:VELOCITY[:LENGTH]", "a note at SECONDS, LENGTH 0.1 s unless given; repeatable"},
      {"--midi FILE.mid", "the channel messages of a Standard MIDI File (formats 0 and 1); repeatable"},
      {"--tempo BPM", "the host's tempo (120)"},
      {"--start PPQ", "the song position of the first frame, in quarter notes (0)"},
      {"--hits-out HITS.mid", "the MIDI the plug-in sends (Drumlet2's \"Hit Note\", off by default), as a "
                              "Standard MIDI File in time with the output"},
      {"--raw-latency", "the output as the plug-in gives it, not moved by its latency"},
      kHelp}},
    {"bench", "plughost bench PLUGIN (--in IN.wav | --seconds S) [options] [--repeat N]",
     "the processing of render, timed: nanoseconds per frame",
     "Runs the processing of render N times over, writes nothing, and prints the plug-in's processing "
     "time per frame and how many times faster than real time it ran.",
     {{"--repeat N", "how many times the input is processed, 1 to 100000 (1)"},
      {"--in IN.wav", "the input, as for render"},
      {"--seconds S", "the length, as for render"},
      {"--rate HZ", "the sample rate, as for render"},
      kBlock,
      kSet,
      kChunk,
      kProgramChunk,
      kStrict,
      kSample,
      {"--key KEY.wav", "the plug-in's key input, as for render"},
      {"--note SECONDS:KEY:VELOCITY[:LENGTH]", "a note, as for render; repeatable"},
      {"--midi FILE.mid", "a Standard MIDI File, as for render; repeatable"},
      {"--tempo BPM", "the host's tempo (120)"},
      {"--start PPQ", "the song position of the first frame, in quarter notes (0)"},
      {"--raw-latency", "taken, as render takes it; the timing is the same either way"},
      kHelp}},
    {"chunk", "plughost chunk PLUGIN (--save FILE | --load FILE) [--program] [options]",
     "program and bank chunks to and from files",
     "Saves the plug-in's chunk to a file, or loads one and prints the parameters that result (and what "
     "it could not take of a chunk, and why).",
     {{"--save FILE", "write the chunk, after --sample and --set, to FILE"},
      {"--load FILE", "load the chunk in FILE, then apply --sample and --set"},
      {"--program", "the program chunk rather than the bank chunk"},
      kSample,
      kSet,
      {"--rate HZ", "the sample rate the plug-in is told (44100); samples' pitch is set for it"},
      kStrict,
      kHelp}},
    {"editor", "plughost editor PLUGIN (--png OUT.png | --window) [options]",
     "the editor, drawn into a PNG or shown in a window",
     "Opens the plug-in's editor: headless into a picture, or in a real window idled at 30 Hz.",
     {{"--png OUT.png", "draw the editor headless into a PNG, after the idles of --idle"},
      {"--idle N", "editor idles before the picture, 1 to 100000 (1)"},
      {"--window", "show the editor in a window until it is closed or --seconds have passed"},
      {"--seconds S", "how long the window stays open"},
      {"--calls", "print automation and edit brackets as they come, then the edited values"},
      {"--in IN.wav", "play a file through the plug-in: before the picture, with an idle every 33 ms "
                      "of audio, or once in real time while the window is open"},
      {"--rate HZ", "the sample rate the plug-in is told (44100)"},
      kBlock,
      kSet,
      kChunk,
      kProgramChunk,
      kStrict,
      kHelp}},
    {"analyze", "plughost analyze PLUGIN --in TRACK.wav [options]",
     "a trigger's hits and detector in a track, and settings that part hits from bleed",
     "Prints the hits a drum trigger finds in the track (from its \"Hit Note\" MIDI), the loudest "
     "detector peaks below its level (from \"Filter Listen\"), and settings that part hits from bleed, "
     "as two lines of --set options for render: in the parameters' units (dB, Hz, ms), then in 0..1 "
     "values; what --set gave stays. It learns the drum's fingerprint from the track, and with --chunk-out "
     "writes a preset of the suggestion and the fingerprint, which \"Match\" needs. With --key it plays the "
     "other microphones on the key input in every render and suggests \"Key Margin\" where that finds more.",
     {{"--in TRACK.wav", "the track, a WAV or AIFF file"},
      kSet,
      {"--rate HZ", "the sample rate (the track's own unless given)"},
      kBlock,
      {"--png PLOT.png", "draw input, detector, level and hits into a picture"},
      {"--from S", "the picture's start, in seconds (the track's start)"},
      {"--to S", "the picture's end, in seconds (the track's end)"},
      {"--chunk-out FILE", "write a program chunk for render --program-chunk: the suggestion and the drum's "
                           "fingerprint; \"Match\" is suggested only with it"},
      {"--key KEY.wav", "the other microphones on the plug-in's key input, as for render (a CLAP file or VST 3 "
                        "bundle has one); \"Key Margin\" is suggested with it, and its hits need it in the render"},
      kStrict,
      kHelp}},
};

// Where option texts begin, counted from 0. Two blanks go before the option, so one of up to 25
// characters fits beside its text with at least one blank between.
constexpr std::size_t kOptionColumn = 28;
// Counted in bytes, indentation included, which equals characters as long as the texts are ASCII.
// An option's text thus has 72 of the 100 columns.
constexpr std::size_t kLineWidth = 100;

// Words wrapped to the line width, each line after the first indented; line: what goes before the
// first word, already that wide.
void wrapWords(std::string line, const char* text, std::size_t indent, std::FILE* out) {
    // Needed because the line's size cannot tell whether a word is on it: it starts with
    // indentation or with the option's name.
    std::size_t used = 0;  // words on the line
    for (const char* c = text; *c;) {
        while (*c == ' ') ++c;
        const char* end = c;
        while (*end && *end != ' ') ++end;
        // Only spaces were left at the end of the text; going on would append a blank and an empty
        // word.
        if (end == c) break;
        // The 1 is the blank before the word: on a line of 94 characters a word of 5 makes exactly
        // 100 and stays, one of 6 moves down. A word too long for any line is not moved from an
        // empty one, so it runs over the width instead of leaving a blank line above it.
        if (used > 0 && line.size() + 1 + static_cast<std::size_t>(end - c) > kLineWidth) {
            std::fprintf(out, "%s\n", line.c_str());
            line.assign(indent, ' ');
            used = 0;
        }
        // The first word needs no blank, since what stands before it already reaches the text's
        // column.
        if (used > 0) line += ' ';
        line.append(c, end);
        ++used;
        // Now at a space or the end of the text; the next round skips all spaces, so a run of them
        // prints as one.
        c = end;
    }
    // The loop prints a line only when the next word does not fit, so the last one is still
    // waiting here. An empty text also gets here and prints its starting line alone.
    std::fprintf(out, "%s\n", line.c_str());
}

// The starting line is the indentation itself, so the first line and those after it share one left
// edge.
void printWrapped(const char* text, std::size_t indent, std::FILE* out) { wrapWords(std::string(indent, ' '), text, indent, out); }

// The option, then its text beside it; an option too wide for its column has the text on the lines
// below.
void printOption(const OptionHelp& o, std::FILE* out) {
    std::string line = "  " + std::string(o.option);
    // At exactly 28 characters the text would touch the option, hence >=. "--chunk FILE" makes 14
    // with its two blanks and is padded by 14 more; "--note SECONDS:KEY:VELOCITY[:LENGTH]" makes
    // 38 and gets a line of its own.
    if (line.size() >= kOptionColumn) {
        std::fprintf(out, "%s\n", line.c_str());
        line.clear();
    }
    // Pads a short option, or makes an all-blank start after a wide one. It would cut off a longer
    // line, which is why the wide option has to be printed and cleared first.
    line.resize(kOptionColumn, ' ');
    wrapWords(line, o.text, kOptionColumn, out);
}

// Case counts and abbreviations are not matched. The pointer is into the static table, so it stays
// valid while the program runs; null means there is no such command.
const CommandHelp* find(const std::string& name) {
    for (const CommandHelp& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

bool isCommand(const std::string& command) { return find(command) != nullptr; }

// The two literals are joined at compile time, so PLUGHOST_VERSION must be defined as a quoted
// string, not a bare number.
const char* versionText() { return "plughost " PLUGHOST_VERSION; }

void printOverview(std::FILE* out) {
    std::fputs("usage: plughost COMMAND PLUGIN [options]\n"
               "A VST 2.x, VST 3 and CLAP host on the command line: it loads a plug-in as a DAW does.\n\ncommands:\n",
               out);
    // The name is padded to 9 columns after two blanks, so summaries start at column 11: "info" is
    // followed by 5 blanks, "analyze" by 2. A name of 9 characters or more would run into its
    // summary.
    for (const CommandHelp& c : kCommands) std::fprintf(out, "  %-9s%s\n", c.name, c.summary);
    // Broken into lines by hand, as this text does not pass through wrapWords; after an edit the
    // line ends have to be set again.
    std::fputs("\nPLUGIN is a plug-in file (Drumlet2.so, Drumlet2.dll, Drumlet2.clap) or a VST 3 bundle\n"
               "(Drumlet2.vst3). A name without a folder that is not in the working folder is looked for\n"
               "where hosts look, in each folder and then its subfolders: a VST 2.x file in the folders of\n"
               "VST_PATH, ~/.vst, /usr/lib/vst and /usr/local/lib/vst; a NAME.clap file in those of\n"
               "CLAP_PATH, ~/.clap, /usr/lib/clap and /usr/local/lib/clap; a NAME.vst3 bundle in those of\n"
               "VST3_PATH, ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3; a NAME.lv2 bundle in those of\n"
               "LV2_PATH, ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2.\n\n"
               "plughost COMMAND --help     the options of a command\n"
               "plughost --version          the version\n",
               out);
}

// An unknown command prints nothing and returns false, which leaves the error message to the
// caller.
bool printCommandHelp(const std::string& command, std::FILE* out) {
    const CommandHelp* c = find(command);
    if (!c) return false;
    std::fprintf(out, "usage: %s\n", c->synopsis);
    // Indent 0 puts the paragraph at the left margin with the full 100 columns, unlike the option
    // texts below it.
    printWrapped(c->description, 0, out);
    std::fputs("\noptions:\n", out);
    for (const OptionHelp& o : c->options) printOption(o, out);
    return true;
}

}  // namespace plughost
