// The subcommands of plughost. Each takes the whole argument list; argv[2] is the plug-in file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/Options.h"
#include "tools/plughost/Plugin.h"

namespace plughost {

class PluginInstance;

int runInfo(int argc, char** argv);
int runRender(int argc, char** argv);
int runBench(int argc, char** argv);
int runChunk(int argc, char** argv);
int runEditor(int argc, char** argv);
int runAnalyze(int argc, char** argv);
// What info prints for a CLAP plug-in, once it is loaded and resumed.
int printClapInfo(PluginInstance& plugin);

// Loads the plug-in, sets rate and block size from --rate and --block; prints why on failure. A
// plug-in named without a folder is looked for where hosts look (findPlugin).
std::unique_ptr<Plugin> openPlugin(const std::string& path, const Options& options);
// Applies every --set NAME_OR_INDEX=VALUE; false (with a message) on a bad one.
bool applySets(Plugin& plugin, const Options& options);
// Loads a chunk file into the plug-in. When the plug-in refuses it, says why where the layout is
// known (Drumlet2's); when it takes it, says what it passed over and names each sample the chunk
// refers to that is missing or unreadable, which fails the load when strict. False with the message
// printed; loadedBytes, when given, gets the chunk's size.
bool loadChunkFile(Plugin& plugin, const std::string& path, bool program, bool strict,
                   std::size_t* loadedBytes = nullptr);
// Loads the chunk files of --chunk FILE (a bank chunk) and --program-chunk FILE, strict with --strict.
bool applyChunkOptions(Plugin& plugin, const Options& options);
// Hands Drumlet2 the samples of every --sample PATH, in that order, with the velocity zones and the
// pitch that loading them in its editor gives; false (with a message) when one cannot be read, the
// readers refuse it (saying why, and what they read), or the plug-in refuses the set.
bool applySampleOptions(Plugin& plugin, const Options& options);
// The audio file that option `name` names (--in, --key), read whole: checked as an input file first,
// truncation said (and refused with --strict), and refused when it holds no audio. False with the
// message in error.
bool readAudioOption(const Options& options, const char* name, Audio& audio, std::string& error);
// An input file must be at the rate it is rendered at: played at another, it would come out longer
// or shorter and at another pitch. False with what to do instead.
bool inputRateMatches(const std::string& inputPath, double inputRate, double renderRate);

// The largest input files plughost reads. A chunk: ours are a few kilobytes, and 16 MiB leaves room
// for any plug-in that keeps more than its settings in one. A Standard MIDI File: a few megabytes
// hold hours of dense playing. An audio file: WAV and AIFF give their sizes in 32-bit fields after an
// 8-byte header.
constexpr std::int64_t kMaxChunkFileBytes = std::int64_t{16} << 20;
constexpr std::int64_t kMaxMidiFileBytes = std::int64_t{4} << 20;
constexpr std::int64_t kMaxAudioFileBytes = (std::int64_t{1} << 32) + 7;

// Checks that path is a regular file (a pipe could block the host, a device stream without end) of
// at most maxBytes, before anything is read; kind names such a file in the message. False with the
// message in error.
bool checkInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, std::string& error);
// The whole of such a file.
bool readInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, std::vector<std::uint8_t>& bytes,
                   std::string& error);
// Writes a message to standard error and returns the exit status for a usage error.
int usageError(const std::string& message);

}  // namespace plughost
