// The subcommands of plughost. Each takes the whole argument list; argv[2] is the plug-in file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/plughost/Options.h"
#include "tools/plughost/PluginInstance.h"

namespace plughost {

int runInfo(int argc, char** argv);
int runRender(int argc, char** argv);
int runBench(int argc, char** argv);
int runChunk(int argc, char** argv);
int runEditor(int argc, char** argv);

// Loads the plug-in, sets rate and block size from --rate and --block; prints why on failure.
std::unique_ptr<PluginInstance> openPlugin(const std::string& path, const Options& options);
// Applies every --set NAME_OR_INDEX=VALUE; false (with a message) on a bad one.
bool applySets(PluginInstance& plugin, const Options& options);
// Loads the chunk files of --chunk FILE (a bank chunk) and --program-chunk FILE; false (with a
// message) when one cannot be read or the plug-in refuses it.
bool applyChunkOptions(PluginInstance& plugin, const Options& options);
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);
// Writes a message to standard error and returns the exit status for a usage error.
int usageError(const std::string& message);

}  // namespace plughost
