/*
 * Draws one analysis into an offscreen picture and saves it as a PNG: the input's waveform above,
 * the detector's level in dB below, on one time axis. writePlot paints from back to front, since
 * later strokes cover earlier ones: panels, grid, curves, hold bands, level lines, and the hit
 * marks last. Frames become columns and levels become rows through the header's plotColumnOf and
 * plotRowOf, which keeps marks, bands and level lines in step with the curves. The font and its
 * colour are set on the context and stay set, so each stage relies on what was set before it.
 */
#include "tools/plughost/AnalyzePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "kit/CDrawContext.h"
#include "tools/plughost/PngFile.h"

namespace plughost {

namespace {

const CColor kBackground(246, 246, 244);
const CColor kPanel(255, 255, 255);
const CColor kGrid(222, 222, 222);
const CColor kAxis(90, 90, 90);
const CColor kText(40, 40, 40);
const CColor kWave(52, 88, 150);
const CColor kDetector(40, 150, 140);
const CColor kLevel(215, 40, 40);
const CColor kSuggested(40, 160, 40);
const CColor kHit(240, 140, 20);
const CColor kHold(245, 175, 70);

void line(CDrawContext& c, int x0, int y0, int x1, int y1, const CColor& color) {
    c.setFrameColor(color);
    c.moveTo(CPoint(x0, y0));
    c.lineTo(CPoint(x1, y1));
}

// Opaque labels stand on the panel's colour, over whatever was drawn there.
void label(CDrawContext& c, const char* text, int x, int y, CHoriTxtAlign align, bool opaque = false) {
    // x is the box's left edge, right edge or middle, as align says, and y is the middle of its 16
    // pixels of height. The text's colour is whatever setFontColor was last given.
    const int width = c.getStringWidth(text) + 4;
    const int left = align == kLeftText ? x : align == kRightText ? x - width : x - width / 2;
    c.setFillColor(kPanel);
    c.drawString(text, CRect(left, y - 8, left + width, y + 8), opaque, align);
}

// A tick every 1, 2 or 5 times a power of ten seconds, at least 90 pixels apart.
double tickStep(double seconds, int pixels) {
    const double least = seconds * 90.0 / pixels;
    // The power of ten at or below the least step. For 10 seconds over 1120 pixels, least is about
    // 0.8 and step 0.1; the factors 1, 2 and 5 fall short, so 10 gives a tick each second, 112
    // pixels apart.
    double step = std::pow(10.0, std::floor(std::log10(least)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (step * factor >= least) return step * factor;
    return step * 10.0;
}

int columnOf(long long frame, const PlotData& data) { return plotColumnOf(frame, data.rate, data.from, data.to); }

}  // namespace

// input and detector must be set, with detector at least as long as input, because the column loop
// is bounded by the input's length alone. to must lie after from, as the span is a divisor, and
// error must not be null.
bool writePlot(const std::string& path, const PlotData& data, std::string* error) {
    COffscreenContext c(nullptr, kPlotWidth, kPlotHeight, kBackground);
    if (!c.isValid()) {
        *error = "no memory for the picture";
        return false;
    }
    c.setFont(kNormalFont);
    c.setFontColor(kText);
    const int width = kPlotRight - kPlotLeft;
    for (const auto& [top, bottom] : {std::pair{kInputTop, kInputBottom}, std::pair{kDetectorTop, kDetectorBottom}}) {
        c.setFillColor(kPanel);
        c.fillRect(CRect(kPlotLeft - 1, top - 1, kPlotRight, bottom));
    }
    label(c, "input", kPlotLeft, kInputTop - 12, kLeftText);
    label(c, "detector (dB), trigger level, hits", kPlotLeft, kDetectorTop - 8, kLeftText);

    // The time grid and its labels.
    const double span = data.to - data.from;
    const double step = tickStep(span, width);
    for (double t = std::ceil(data.from / step) * step; t <= data.to + 1e-9; t += step) {
        const int x = kPlotLeft + static_cast<int>(std::floor((t - data.from) / span * width));
        // A tick at the very end of the span falls on kPlotRight, one past the last column, and is
        // left out.
        if (x >= kPlotRight) break;
        line(c, x, kInputTop, x, kInputBottom - 1, kGrid);
        line(c, x, kDetectorTop, x, kDetectorBottom - 1, kGrid);
        line(c, x, kDetectorBottom, x, kDetectorBottom + 4, kAxis);
        char text[32];
        // t gathers rounding error with every addition, so the label is taken from the nearest
        // whole multiple of step.
        std::snprintf(text, sizeof text, "%g", std::round(t / step) * step);
        label(c, text, x, kDetectorBottom + 14, kCenterText);
    }
    label(c, "seconds", kPlotRight, kDetectorBottom + 30, kRightText);
    for (double db = 0; db >= kPlotFloorDb; db -= 10) {
        // plotRowOf takes an amplitude, so the decibels are turned back into one: -20 dB goes in
        // as 0.1 and comes out as row 282.
        const int y = plotRowOf(static_cast<float>(std::pow(10.0, db / 20.0)));
        line(c, kPlotLeft, y, kPlotRight - 1, y, kGrid);
        char text[16];
        std::snprintf(text, sizeof text, "%g", db);
        label(c, text, kPlotLeft - 6, y, kRightText);
    }
    const int middle = (kInputTop + kInputBottom) / 2;
    line(c, kPlotLeft, middle, kPlotRight - 1, middle, kGrid);

    // Per column, the input's lowest and highest sample and the detector's highest level.
    const size_t frames = data.input->size();
    for (int x = 0; x < width; ++x) {
        const auto first = static_cast<long long>(std::floor((data.from + span * x / width) * data.rate));
        const auto last = static_cast<long long>(std::floor((data.from + span * (x + 1) / width) * data.rate));
        float low = 0, high = 0, top = 0;
        bool any = false;
        // Zoomed in, a column can span less than one frame and last equals first; first + 1 still
        // gives it that frame, so the curve has no holes.
        for (long long i = std::max<long long>(0, first); i < std::max(last, first + 1) && i < static_cast<long long>(frames); ++i) {
            const float v = (*data.input)[static_cast<size_t>(i)];
            // The first sample replaces the starting 0, otherwise each column would be stretched
            // to the middle line.
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            top = std::max(top, (*data.detector)[static_cast<size_t>(i)]);
            any = true;
        }
        if (!any) continue;
        // One row less than half the panel: with middle at 98 and half at 69, full scale lands on
        // rows 29 and 167, both inside the panel.
        const int half = (kInputBottom - kInputTop) / 2 - 1;
        auto rowOf = [&](float v) { return middle - static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * half)); };
        line(c, kPlotLeft + x, rowOf(high), kPlotLeft + x, rowOf(low), kWave);
        if (top > 0) line(c, kPlotLeft + x, plotRowOf(top), kPlotLeft + x, kDetectorBottom - 1, kDetector);
    }

    // The time each hit was held, as a band along the detector panel's bottom.
    for (const PlotHit& h : data.hits) {
        const int x0 = std::max(kPlotLeft, columnOf(h.frame, data));
        const long long end = h.endFrame >= 0 ? h.endFrame : static_cast<long long>(data.detector->size());
        const int x1 = std::min(kPlotRight - 1, columnOf(end, data));
        // x0 was only raised and x1 only lowered, so a hold lying wholly outside the shown span
        // still fails one of these tests.
        if (x1 < kPlotLeft || x0 >= kPlotRight) continue;
        c.setFillColor(kHold);
        c.fillRect(CRect(x0 - 1, kDetectorBottom - 9, std::max(x0 + 1, x1 + 1), kDetectorBottom));
    }

    const int levelRow = plotRowOf(data.level);
    line(c, kPlotLeft, levelRow, kPlotRight - 1, levelRow, kLevel);
    char text[64];
    // The floor keeps the logarithm finite: a level of 0 is labelled -180.0 dB.
    std::snprintf(text, sizeof text, "level %.1f dB", 20.0 * std::log10(std::max(data.level, 1e-9f)));
    c.setFontColor(kLevel);
    label(c, text, kPlotRight - 2, levelRow - 9, kRightText, true);
    // 0.0025 in log10 is 0.05 dB, half of the last digit the labels show; a suggestion closer than
    // that gets no line of its own.
    if (data.suggestedLevel > 0 && std::fabs(std::log10(data.suggestedLevel / data.level)) > 0.0025) {
        const int row = plotRowOf(data.suggestedLevel);
        // A row covers about 0.2 dB, so a close suggestion may share the level's row; the gaps
        // between the dashes let that line show.
        for (int x = kPlotLeft; x < kPlotRight; x += 8) line(c, x, row, std::min(x + 4, kPlotRight - 1), row, kSuggested);
        std::snprintf(text, sizeof text, "suggested %.1f dB", 20.0 * std::log10(data.suggestedLevel));
        c.setFontColor(kSuggested);
        label(c, text, kPlotRight - 2, row + 9, kRightText, true);
    }

    // A mark for each hit through both panels, with its velocity where there is room for it.
    c.setFontColor(kText);
    c.setFont(kNormalFontSmall);
    int lastLabel = -1000;
    for (const PlotHit& h : data.hits) {
        const int x = columnOf(h.frame, data);
        if (x < kPlotLeft || x >= kPlotRight) continue;
        line(c, x, kInputTop, x, kInputBottom - 1, kHit);
        line(c, x, kDetectorTop, x, kDetectorBottom - 1, kHit);
        // Measured from the last hit that got a number, not from the last hit: at columns 100, 110
        // and 125 the first and third are numbered. This counts on hits in order of time.
        if (x - lastLabel >= 22) {
            std::snprintf(text, sizeof text, "%d", h.velocity);
            label(c, text, x + 1, kDetectorTop + 18, kLeftText);
            lastLabel = x;
        }
    }

    const PixelSurface& surface = c.getSurface();
    std::vector<std::uint8_t> rgba(static_cast<size_t>(surface.width) * surface.height * 4);
    // Each pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest eight. Its
    // top byte is dropped and the picture written fully opaque.
    for (size_t i = 0; i < static_cast<size_t>(surface.width) * surface.height; ++i) {
        const std::uint32_t p = surface.pixels[i];
        rgba[4 * i] = static_cast<std::uint8_t>(p >> 16);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(p);
        rgba[4 * i + 3] = 255;
    }
    return writePng(path, surface.width, surface.height, rgba.data(), *error);
}

}  // namespace plughost
