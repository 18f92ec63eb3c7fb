// The built plughost run as a command, its output and exit status read back.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

struct PlughostResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// A shell command line, its output and exit status; -1 when it ended by a signal.
inline PlughostResult runCommand(const std::string& command) {
    PlughostResult result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return result;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get())) result.output += buffer.data();
    const int status = pclose(pipe.release());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Under a time limit, so that a read that blocks or never ends fails the test instead of hanging it.
// before: what the shell takes before the command: NAME=VALUE settings for the run, or commands
// run first in the same shell, such as a resource limit ("ulimit -f 4;").
inline PlughostResult runPlughost(const std::string& arguments, const std::string& before = "") {
    return runCommand(before + " timeout 60 " + std::string(PLUGHOST_PATH) + " " + arguments + " 2>&1 </dev/null");
}
