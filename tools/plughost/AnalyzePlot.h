// The picture of analyze: the input, the detector on a dB scale, the trigger level and the hits.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace plughost {

struct PlotHit {
    long long frame = 0;
    long long endFrame = -1;  // -1: on until the end
    int velocity = 0;         // 1..127
};

struct PlotData {
    const std::vector<float>* input = nullptr;     // the first channel
    const std::vector<float>* detector = nullptr;  // amplitude per frame, 1 = full scale
    double rate = 44100.0;
    float level = 0;           // the trigger level the hits were found with
    // 0: none. Drawn only where the detector shown is the one it was chosen on, and where it differs.
    float suggestedLevel = 0;
    std::vector<PlotHit> hits;
    double from = 0, to = 0;  // seconds shown
};

// The picture's size: a time axis under two panels, the input's above the detector's.
constexpr int kPlotWidth = 1200, kPlotHeight = 520;
// The panels' inner rectangles, for whoever reads the picture back.
constexpr int kPlotLeft = 64, kPlotRight = 1184;
constexpr int kInputTop = 28, kInputBottom = 168;
constexpr int kDetectorTop = 184, kDetectorBottom = 480;
constexpr double kPlotFloorDb = -60.0;  // the detector panel's bottom; its top is 0 dB

// The detector panel's row of a level (amplitude), clamped to the panel.
inline int plotRowOf(float level) {
    const double db = 20.0 * std::log10(std::max(static_cast<double>(level), 1e-9));
    const double share = std::clamp(db / kPlotFloorDb, 0.0, 1.0);
    return kDetectorTop + static_cast<int>(std::lround(share * (kDetectorBottom - 1 - kDetectorTop)));
}
// The column of a frame.
inline int plotColumnOf(long long frame, double rate, double from, double to) {
    const double seconds = static_cast<double>(frame) / rate;
    return kPlotLeft + static_cast<int>(std::floor((seconds - from) / (to - from) * (kPlotRight - kPlotLeft)));
}

// False with a message when the file cannot be written.
bool writePlot(const std::string& path, const PlotData& data, std::string* error);

}  // namespace plughost
