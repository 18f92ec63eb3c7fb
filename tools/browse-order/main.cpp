// browse-order FILE: prints the names of the files in FILE's folder in the order Drumlet2's "next"
// button steps through them, from FILE round to the file before it, one name a line. It runs the
// plug-in's own folder stepping, so a build for one platform shows what the plug-in does there.
#include <cstdio>
#include <cstring>

#include "platform/Directory.h"
#include "trigger/samples/FileSelection.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) > kMaxSamplePath) {
        std::fprintf(stderr, "usage: browse-order FILE (a full path of at most %u characters)\n",
                     static_cast<unsigned>(kMaxSamplePath));
        return 2;
    }
    const char* start = argv[1];
    char path[kMaxSamplePath + 1];
    std::strcpy(path, start);
    // A folder that keeps changing might never lead back to the start.
    for (int step = 0; step < 100000; ++step) {
        const char* name = std::strrchr(path, platform::kPathSeparator);
        std::printf("%s\n", name ? name + 1 : path);
        findNeighbourFile(path, path, true);
        if (!path[0]) {
            std::fprintf(stderr, "browse-order: %s is not a file of a folder that can be listed\n", start);
            return 1;
        }
        if (std::strcmp(path, start) == 0) return 0;
    }
    return 1;
}
