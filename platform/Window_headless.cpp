/*
 * Copies pictures into the host's buffer and plays the mouse back from a list. mouseButtons and
 * mouseLocation read the state at position, and pause moves position on. Once it reaches count,
 * the buttons are up and the pointer rests at the last place recorded. Presses and drops go
 * straight to the events object without advancing the list.
 */
#include <new>

#include "platform/EditorWindow.h"

namespace platform {

// The array is null when memory is short; script then adds nothing, count stays 0 and the readers
// do not index it.
HeadlessWindow::HeadlessWindow(HeadlessParent* target, WindowEvents* events)
    : target(target), events(events), states(new (std::nothrow) State[kMaxStates]) {}

HeadlessWindow::~HeadlessWindow() = default;

void HeadlessWindow::present(const PixelRegion& surface, int x, int y, int w, int h) {
    if (!target || target->magic != kHeadlessParentMagic || !target->rgba) return;
    // The host's picture may be smaller than the surface (an editor reporting less than it draws).
    const int right = x + w < target->width ? x + w : target->width;
    const int bottom = y + h < target->height ? y + h : target->height;
    // With x 90, w 20, a target 100 wide and a surface 120 wide, right is 100 and columns 90 to 99
    // are copied.
    const int surfaceRight = right < surface.width ? right : surface.width;
    const int surfaceBottom = bottom < surface.height ? bottom : surface.height;
    for (int row = y < 0 ? 0 : y; row < surfaceBottom; ++row) {
        const std::uint32_t* source = surface.pixels + static_cast<std::size_t>(row) * surface.stride;
        std::uint8_t* dest = target->rgba + static_cast<std::size_t>(row) * target->width * 4;
        for (int column = x < 0 ? 0 : x; column < surfaceRight; ++column) {
            const std::uint32_t p = source[column];
            dest[column * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
            dest[column * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
            dest[column * 4 + 2] = static_cast<std::uint8_t>(p);
            dest[column * 4 + 3] = 255;
        }
    }
    // Counts a picture even when clipping left no pixels to copy.
    ++target->presents;
}

int HeadlessWindow::mouseButtons() { return position < count ? states[position].buttons : 0; }

void HeadlessWindow::mouseLocation(int& x, int& y) {
    if (position < count) {
        x = states[position].x;
        y = states[position].y;
    } else {
        x = lastX;
        y = lastY;
    }
}

void HeadlessWindow::pause() {
    if (position < count) {
        // Saved before stepping on, so the location outlives the last state.
        lastX = states[position].x;
        lastY = states[position].y;
        ++position;
    }
}

bool HeadlessWindow::inputEnded() { return position >= count; }

bool HeadlessWindow::script(int buttons, int x, int y) {
    if (!states || count >= kMaxStates) return false;
    states[count++] = State{buttons, x, y};
    return true;
}

void HeadlessWindow::press(int x, int y, int buttons) {
    lastX = x;
    lastY = y;
    if (events) events->windowMouseDown(x, y, buttons);
}

bool HeadlessWindow::drop(const char* const* paths, int count, int x, int y) {
    return events && events->windowDrop(paths, count, x, y);
}

}  // namespace platform
