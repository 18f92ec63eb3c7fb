// An editor window's pixels in a rectangle, 0xRRGGBB each, once its latest drawing shows: the UI is
// idled and the rectangle read until two readings agree (at most 200, 10 ms apart); empty when the
// window cannot be read.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

template <class Idle>
std::vector<std::uint32_t> stablePixels(Display* display, Window window, int x, int y, int w, int h, Idle idle) {
    std::vector<std::uint32_t> last;
    for (int attempt = 0; attempt < 200; ++attempt) {
        idle();
        XSync(display, False);
        XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<std::uint32_t> now;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                now.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
        XDestroyImage(image);
        if (now == last) return now;
        last = std::move(now);
        usleep(10000);
    }
    return last;
}
