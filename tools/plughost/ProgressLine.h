// A progress line on standard error, shown only where a person reads it (a terminal), redrawn at most
// ten times a second: a redraw for every block would write tens of thousands of lines for a long file.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace plughost {

class ProgressLine {
public:
    // label: what is under way, as in "rendering"; shown: false keeps the line silent.
    ProgressLine(std::string label, bool shown);
    // done of total: drawn when the percentage changed and a tenth of a second has passed since the
    // last drawing; the first and the complete state are always drawn.
    void show(std::size_t done, std::size_t total);
    // The line ends with the state last shown (keep) or is wiped for what comes after it.
    void end(bool keep);

private:
    std::string label;
    bool shown;
    bool drawn = false;
    int lastPercent = -1;
    std::chrono::steady_clock::time_point lastDrawing;
};

}  // namespace plughost
