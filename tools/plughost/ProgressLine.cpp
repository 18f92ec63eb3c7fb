/*
 * Draws a percentage over itself on standard error by returning the cursor to the line's start,
 * and remembers the last drawing to skip needless ones.
 */
#include "tools/plughost/ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace plughost {

namespace {
constexpr std::chrono::milliseconds kRedrawInterval{100};
}

ProgressLine::ProgressLine(std::string label, bool shown) : label(std::move(label)), shown(shown) {}

void ProgressLine::show(std::size_t done, std::size_t total) {
    if (!shown || total == 0) return;
    // A done beyond total still shows 100.
    const int percent = static_cast<int>(std::min(done, total) * 100 / total);
    const auto now = std::chrono::steady_clock::now();
    if (percent == lastPercent) return;
    if (drawn && percent < 100 && now - lastDrawing < kRedrawInterval) return;
    std::fprintf(stderr, "\r%s %3d%%", label.c_str(), percent);
    std::fflush(stderr);
    drawn = true;
    lastPercent = percent;
    lastDrawing = now;
}

void ProgressLine::end(bool keep) {
    if (!shown || !drawn) return;
    // Wiping covers the label plus five characters: a space, three digits and the percent sign.
    if (keep)
        std::fputc('\n', stderr);
    else
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(label.size()) + 5, "");
    std::fflush(stderr);
    drawn = false;
    // The next show then draws even the same percentage.
    lastPercent = -1;
}

}  // namespace plughost
