// A text/uri-list as any program may send it in a drop; the paths must stay within the room given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/EditorWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks a room, small ones included, so that cut-off paths are tried too.
    if (size == 0) return 0;
    const std::size_t room = 1 + data[0] % 64 * 16;
    char out[1024 + 1];
    const char* paths[8];
    const int n = platform::parseUriList(reinterpret_cast<const char*>(data + 1), size - 1, out, room, paths, 8);
    if (n < 0 || n > 8) __builtin_trap();
    for (int i = 0; i < n; ++i) {
        if (paths[i] < out || paths[i] >= out + room) __builtin_trap();
        if (std::strlen(paths[i]) == 0 || paths[i] + std::strlen(paths[i]) >= out + room) __builtin_trap();
    }
    return 0;
}
