// What plughost and each of its subcommands say of themselves: the overview, the help of a command
// with every option it takes, and the version.
#pragma once

#include <cstdio>
#include <string>

namespace plughost {

// The commands and a line on each, and how to ask for more.
void printOverview(std::FILE* out);
// A command's usage line, what it does and each of its options; false when there is no such command.
bool printCommandHelp(const std::string& command, std::FILE* out);
bool isCommand(const std::string& command);
const char* versionText();

}  // namespace plughost
