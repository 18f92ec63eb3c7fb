// The desktop's file chooser, run as a program: zenity (GNOME and most others) or kdialog (KDE).
// Both list files of every type when given no filter, and open where they choose when given no
// folder. It is started from an argument list, never through a shell, so nothing in the title or the
// environment's file names can change what runs.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/FileDialog.h"

extern char** environ;

namespace platform {

namespace {

// The full path of an executable program found on PATH, as the shell would find it.
bool findProgram(const char* name, char* out, std::size_t room) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    const std::size_t nameLength = std::strlen(name);
    while (*path) {
        const char* end = std::strchr(path, ':');
        const std::size_t length = end ? static_cast<std::size_t>(end - path) : std::strlen(path);
        // An empty entry would mean the current folder, which is not a place to take programs from.
        if (length > 0 && path[0] == '/' && length + 1 + nameLength < room) {
            std::memcpy(out, path, length);
            out[length] = '/';
            std::memcpy(out + length + 1, name, nameLength + 1);
            struct stat info;
            if (stat(out, &info) == 0 && S_ISREG(info.st_mode) && access(out, X_OK) == 0) return true;
        }
        if (!end) break;
        path = end + 1;
    }
    return false;
}

// Runs the program with argv, standard output into a pipe, and waits for it. Returns true when it
// exited with 0; what it printed is in text (cut at room - 1 bytes, terminated), overflow set if
// it printed more.
bool runChooser(const char* program, char* const argv[], char* text, std::size_t room, bool& overflow) {
    overflow = false;
    text[0] = 0;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The toolkits' warnings are no business of the host's terminal.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::size_t used = 0;
    char scrap[256];
    for (;;) {
        char* into = used + 1 < room ? text + used : scrap;
        const std::size_t want = used + 1 < room ? room - 1 - used : sizeof scrap;
        const ssize_t got = read(pipeFds[0], into, want);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (into == scrap)
            overflow = true;
        else
            used += static_cast<std::size_t>(got);
    }
    text[used] = 0;
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool openFileDialog(const char* title, char* out, std::size_t room) {
    if (!out || room == 0) return false;
    out[0] = 0;
    char program[4096];
    char titleCopy[256];
    std::snprintf(titleCopy, sizeof titleCopy, "%s", title ? title : "");
    char zenityTitle[300];
    std::snprintf(zenityTitle, sizeof zenityTitle, "--title=%s", titleCopy);
    char* zenityArgs[] = {const_cast<char*>("zenity"), const_cast<char*>("--file-selection"), zenityTitle, nullptr};
    char* kdialogArgs[] = {const_cast<char*>("kdialog"), const_cast<char*>("--title"), titleCopy,
                           const_cast<char*>("--getopenfilename"), nullptr};
    char* const* argv = nullptr;
    if (findProgram("zenity", program, sizeof program))
        argv = zenityArgs;
    else if (findProgram("kdialog", program, sizeof program))
        argv = kdialogArgs;
    if (!argv) {
        std::fputs("[Morvane Drumlet2] No file chooser: install zenity or kdialog to load samples with \"load smp\".\n",
                   stderr);
        std::fflush(stderr);
        return false;
    }

    // Room for the longest accepted path, its line end, and one byte that shows a longer one.
    char text[kMaxDialogPath + 3];
    bool overflow = false;
    if (!runChooser(program, argv, text, sizeof text, overflow) || overflow) return false;
    std::size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') text[--length] = 0;
    // One absolute path on one line, or nothing.
    if (length == 0 || length > kMaxDialogPath || length >= room || text[0] != '/' || std::strchr(text, '\n'))
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

}  // namespace platform
