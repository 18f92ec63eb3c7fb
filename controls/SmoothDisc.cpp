/*
 * Fills a disc with a soft rim by judging each pixel from the distances of its four corners to the
 * centre. Pixels well inside take the fill colour, those near the rim a mix with what is there
 * already, and the rest stay untouched.
 */
#include "controls/SmoothDisc.h"

#include <cmath>

#include "kit/CDrawContext.h"

void fillSmoothDisc(CDrawContext* context, float x, float y, float r) {
    // A position or radius that is not a number, or far off any surface, draws nothing (and is not
    // turned into an integer, which would be undefined).
    constexpr float kFar = 1.0e6f;
    if (!context || !(std::fabs(x) < kFar && std::fabs(y) < kFar && std::fabs(r) < kFar)) return;
    int left = static_cast<int>(x - r), right = static_cast<int>(x + r);
    int top = static_cast<int>(y - r), bottom = static_cast<int>(y + r);
    // A negative radius gives the edges in reverse order; after the swap the corner counts below
    // are at least 2.
    if (left > right) {
        const int t = left;
        left = right;
        right = t;
    }
    if (top > bottom) {
        const int t = top;
        top = bottom;
        bottom = t;
    }
    const CColor fill = context->getFillColor();
    constexpr int kMaxCorners = 20;
    if (right - left + 2 > kMaxCorners || bottom - top + 2 > kMaxCorners) {
        context->fillEllipse(CRect(left, top, right, bottom));
        return;
    }
    // Distances from the pixel grid's corners to the centre; a pixel's coverage comes from its four.
    float corner[kMaxCorners][kMaxCorners];
    // Right and bottom are inclusive and a row of pixels has one corner more than pixels: 7 to 13
    // is 7 pixels and 8 corners.
    const int columns = right - left + 2, rows = bottom - top + 2;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const float dx = static_cast<float>(left + i) - x, dy = static_cast<float>(top + j) - y;
            corner[i][j] = std::sqrt(dx * dx + dy * dy);
        }
    // The limits are four distances long because sum adds four corners. For r = 3 they are 8 and
    // 14, so a sum of 11 gives a = 0.5, an even mix.
    const float inner = 4.0f * (r - 1.0f), outer = 4.0f * (r + 0.5f);
    for (int i = 0; i < columns - 1; ++i)
        for (int j = 0; j < rows - 1; ++j) {
            const float sum = corner[i][j] + corner[i + 1][j] + corner[i][j + 1] + corner[i + 1][j + 1];
            const CPoint where(left + i, top + j);
            if (sum <= inner) {
                CColor c = fill;
                // The surface keeps its own alpha; only the colour changes.
                c.alpha = context->getPoint(where).alpha;
                context->drawPoint(where, c);
            } else if (sum <= outer) {
                const float a = (sum - inner) / 6.0f;
                const CColor present = context->getPoint(where);
                auto mix = [a](int f, int p) { return static_cast<int>(static_cast<float>(f) * (1.0f - a) + static_cast<float>(p) * a); };
                context->drawPoint(where, CColor(mix(fill.red, present.red), mix(fill.green, present.green),
                                                 mix(fill.blue, present.blue), present.alpha));
            }
        }
}
