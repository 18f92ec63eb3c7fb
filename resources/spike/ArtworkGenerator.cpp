// Draws Prickel's two bitmaps: 10001, the 490 x 150 panel with the captions at the places of the
// editor's controls, and 10002, the 37 x 39 ring under every knob. Text goes through the view kit's
// own fonts, so the captions look like the texts the controls draw. Build the prickel_artwork target
// and run it with this folder as its argument to remake the PNGs.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "controls/ControlColors.h"
#include "kit/CDrawContext.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Where the editor puts its controls (frame pixels); the captions follow them.
int stepX(int s) { return 30 + 13 * s + 4 * (s / 4); }
constexpr int kLevelTop = 13, kLevelBottom = 80, kDotTop = 82, kDotBottom = 90;
constexpr int kKnobTop = 104, kKnobWidth = 37, kKnobShownHeight = 37;
constexpr int kButtonsLeft = 159, kButtonsRight = 304, kButtonsTop = 113;

const CColor kPanel = controls::kBackground;
const CColor kPanelLight(226, 226, 226);
const CColor kRule = controls::kFrameGrey;
const CColor kCaption = controls::kDarkText;
const CColor kFaint = controls::kDimText;

class Canvas {
public:
    Canvas(int width, int height, const CColor& fill)
        : pixels(static_cast<std::size_t>(width) * height, fill.packed()),
          context(nullptr, PixelSurface{pixels.data(), width, height}), width(width), height(height) {}

    CDrawContext& draw() { return context; }

    // Blends colour over pixel (x, y) by coverage 0..1.
    void blend(int x, int y, const CColor& color, double coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0.0) return;
        if (coverage > 1.0) coverage = 1.0;
        std::uint32_t& p = pixels[static_cast<std::size_t>(y) * width + x];
        auto mix = [coverage](int over, unsigned under) {
            return static_cast<unsigned>(std::lround(over * coverage + static_cast<double>(under) * (1.0 - coverage)));
        };
        p = 0xff000000u | (mix(color.red, (p >> 16) & 0xff) << 16) | (mix(color.green, (p >> 8) & 0xff) << 8) |
            mix(color.blue, p & 0xff);
    }

    // Paints every pixel by the share of its 8 x 8 sample points for which inside(x, y) holds; pixel
    // (x, y) spans x..x+1 and y..y+1.
    template <typename Inside>
    void shape(int left, int top, int right, int bottom, const CColor& color, Inside inside) {
        constexpr int kSamples = 8;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                int hits = 0;
                for (int j = 0; j < kSamples; ++j)
                    for (int i = 0; i < kSamples; ++i)
                        if (inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples)) ++hits;
                blend(x, y, color, hits / static_cast<double>(kSamples * kSamples));
            }
    }

    void hLine(int x0, int x1, int y, const CColor& color) {
        for (int x = x0; x <= x1; ++x) blend(x, y, color, 1.0);
    }
    void vLine(int x, int y0, int y1, const CColor& color) {
        for (int y = y0; y <= y1; ++y) blend(x, y, color, 1.0);
    }

    void text(const char* s, const CRect& rect, const CColor& color, int size, bool bold, CHoriTxtAlign align) {
        context.setFont(kNormalFont, size, bold ? kBoldFace : kNormalFace);
        context.setFontColor(color);
        context.drawString(s, rect, false, align);
    }
    int textWidth(const char* s, int size, bool bold) {
        context.setFont(kNormalFont, size, bold ? kBoldFace : kNormalFace);
        return context.getStringWidth(s);
    }

    bool save(const std::string& path) const {
        std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            rgb[i * 3 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
            rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
            rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
        }
        return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
    }

private:
    std::vector<std::uint32_t> pixels;
    CDrawContext context;
    int width, height;
};

constexpr int kCaptionSize = 10;
// The knobs stand 35 pixels apart: their captions take the controls' own small size.
constexpr int kKnobCaptionSize = 9;

void drawBackground(Canvas& c) {
    // A raised panel: light upper and left edges, a frame-grey outline.
    c.hLine(1, 488, 1, kPanelLight);
    c.vLine(1, 1, 148, kPanelLight);
    c.draw().setFrameColor(kRule);
    c.draw().drawRect(CRect(0, 0, 489, 149));

    // Step numbers over the first bar of each group of four.
    for (int s = 0; s < 32; s += 4) {
        char number[4];
        std::snprintf(number, sizeof number, "%d", s + 1);
        c.text(number, CRect(stepX(s) - 4, 2, stepX(s) + 16, 12), kFaint, 9, false, kCenterText);
    }
    // A faint line under each group ties its four bars together.
    for (int s = 0; s < 32; s += 4) c.hLine(stepX(s), stepX(s + 3) + 11, 93, kRule);

    c.text("lev", CRect(2, kLevelTop, 28, kLevelBottom), kCaption, kCaptionSize, false, kRightText);
    c.text("flam", CRect(2, kDotTop - 3, 28, kDotBottom + 2), kCaption, kCaptionSize, false, kRightText);

    const struct {
        int left;
        const char* caption;
    } knobs[] = {{10, "pattern"}, {45, "loop len"}, {80, "unit"},    {115, "offset"},
                 {305, "swing%"}, {340, "flam%"},   {375, "human%"}};
    const int captionTop = kKnobTop + kKnobShownHeight - 1;
    for (const auto& k : knobs)
        c.text(k.caption, CRect(k.left - 2, captionTop, k.left + kKnobWidth + 2, 150), kCaption, kKnobCaptionSize,
               false, kCenterText);

    // "pattern" between two rules, over the randomize, copy and paste buttons.
    const char* title = "pattern";
    const int middle = (kButtonsLeft + kButtonsRight) / 2;
    const int half = c.textWidth(title, kCaptionSize, false) / 2;
    const int ruleY = kButtonsTop - 7;
    c.text(title, CRect(middle - half - 3, ruleY - 6, middle + half + 4, ruleY + 6), kCaption, kCaptionSize, false,
           kCenterText);
    c.hLine(kButtonsLeft + 1, middle - half - 5, ruleY, kRule);
    c.hLine(middle + half + 5, kButtonsRight - 1, ruleY, kRule);

    // The name plate: a dark rounded plate in the lower right corner.
    const double plateLeft = 421, plateTop = 108, plateRight = 484, plateBottom = 141, corner = 4;
    c.shape(418, 105, 487, 144, controls::kDarkText, [&](double x, double y) {
        const double cx = std::fmin(std::fmax(x, plateLeft + corner), plateRight - corner);
        const double cy = std::fmin(std::fmax(y, plateTop + corner), plateBottom - corner);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= corner * corner;
    });
    c.text("Prickel", CRect(421, 110, 484, 126), kPanel, 13, true, kCenterText);
    c.hLine(430, 475, 127, controls::kHighlight);
    c.text("MORVANE", CRect(421, 128, 484, 139), controls::kMeterBar, 8, false, kCenterText);
}

// The ring under a knob. The knob shows rows 2..38 and circles its pointer 13 pixels around
// (18.5, 16) of what it shows, that is (18.5, 18) here, from lower left (value 0) over the top to
// lower right (value 1); the value text sits in the open part at the bottom.
void drawKnob(Canvas& c) {
    const double cx = 18.5, cy = 18.0;
    auto angleOf = [&](double x, double y) {
        double a = std::atan2(x - cx, y - cy);  // the knob's own angle: x = sin a, y = cos a
        if (a < 0) a += 2.0 * kPi;
        return a;
    };
    auto distance = [&](double x, double y) { return std::hypot(x - cx, y - cy); };
    const double start = kPi / 4.0, end = 7.0 * kPi / 4.0;
    // The pointer's track.
    c.shape(0, 0, 37, 39, kRule, [&](double x, double y) {
        const double d = distance(x, y), a = angleOf(x, y);
        return d >= 12.4 && d <= 13.6 && a >= start && a <= end;
    });
    // Ticks at both ends of the travel and at the middle.
    for (double a : {start, kPi, end}) {
        const double dx = std::sin(a), dy = std::cos(a);
        c.shape(0, 0, 37, 39, kFaint, [&](double x, double y) {
            const double along = (x - cx) * dx + (y - cy) * dy, across = (x - cx) * dy - (y - cy) * dx;
            return along >= 14.5 && along <= 17.5 && std::fabs(across) <= 0.6;
        });
    }
    // The face, lighter than the panel, with a thin rim; the unit label is drawn on it.
    c.shape(0, 0, 37, 39, kRule, [&](double x, double y) { return distance(x, y) <= 9.6; });
    c.shape(0, 0, 37, 39, kPanelLight, [&](double x, double y) { return distance(x, y) <= 8.7; });
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    Canvas background(490, 150, kPanel);
    drawBackground(background);
    Canvas knob(37, 39, kPanel);
    drawKnob(knob);
    const bool ok = background.save(folder + "/10001_background.png") && knob.save(folder + "/10002_knob.png");
    if (!ok) std::fprintf(stderr, "could not write the PNGs into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
