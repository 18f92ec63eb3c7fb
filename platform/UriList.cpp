/*
 * Cuts dropped text into lines, keeps the local file URIs and undoes their percent escapes. Each
 * path is decoded straight into out, with used marking the end of the text and first the start of
 * the current path. A bad line is dropped by setting used back to first. The results point into
 * out and last only as long as it does.
 */
#include <cstring>

#include "platform/EditorWindow.h"

namespace platform {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only text is folded to lower case, so prefix must be given in lower case.
bool startsWith(const char* text, std::size_t length, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (length < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

int parseUriList(const char* data, std::size_t size, char* out, std::size_t room, const char** paths, int maxPaths) {
    if (!data || !out || !paths || room == 0) return 0;
    int found = 0;
    std::size_t used = 0;
    std::size_t start = 0;
    while (start < size && found < maxPaths) {
        std::size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r' && data[end] != '\0') ++end;
        const char* line = data + start;
        std::size_t length = end - start;
        // Steps over one line end character; CR LF then yields an empty line, which the next check
        // drops.
        start = end + 1;
        if (length == 0 || line[0] == '#') continue;
        // file:///path and file://localhost/path are local; file:/path is the short form some send.
        const char* path = nullptr;
        if (startsWith(line, length, "file://")) {
            const char* host = line + 7;
            const char* slash = static_cast<const char*>(std::memchr(host, '/', length - 7));
            if (!slash) continue;
            const std::size_t hostLength = static_cast<std::size_t>(slash - host);
            if (hostLength != 0 && !(hostLength == 9 && startsWith(host, hostLength, "localhost"))) continue;
            path = slash;
        } else if (startsWith(line, length, "file:/")) {
            path = line + 5;
        } else {
            continue;
        }
        const std::size_t pathLength = length - static_cast<std::size_t>(path - line);
        const std::size_t first = used;
        bool bad = false;
        for (std::size_t i = 0; i < pathLength && !bad; ++i) {
            char c = path[i];
            if (c == '%') {
                // Both digits must lie inside the path. In /a%20b, i is 2 and pathLength 6, giving
                // 2 * 16 + 0 = 32, a space; /a%2 is cut short and spoils its line.
                const int high = i + 2 < pathLength ? hexValue(path[i + 1]) : -1;
                const int low = i + 2 < pathLength ? hexValue(path[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    bad = true;
                    break;
                }
                c = static_cast<char>(high * 16 + low);
                if (c == '\0') {
                    bad = true;
                    break;
                }
                // Skips the two digits; the loop itself steps over the percent sign.
                i += 2;
            }
            if (used + 1 >= room) return found;  // no room for this path and its terminator
            out[used++] = c;
        }
        if (bad || used == first) {
            used = first;
            continue;
        }
        if (used >= room) return found;
        out[used++] = '\0';
        paths[found++] = out + first;
    }
    return found;
}

}  // namespace platform
