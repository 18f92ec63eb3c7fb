// The window an editor draws into: a child of the host's window (Win32 or X11), or a headless
// surface for tests and pictures. The kit renders every pixel itself into a 0xAARRGGBB surface; a
// window only shows that surface, reports mouse presses and dropped files, and answers the live
// mouse state that modal mouse loops poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Mouse buttons and modifiers, the same bits as the kit's getMouseButtons.
enum MouseBits : int {
    kMouseLeft = 1,
    kMouseMiddle = 2,
    kMouseRight = 4,
    kMouseShift = 8,
    kMouseControl = 16,
    kMouseAlt = 32,
};

// What a window reports to its owner, always on the editor's thread.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void windowMouseDown(int x, int y, int buttons) = 0;
    // paths: full local paths, count of them; x, y: the point of the drop in window pixels.
    virtual bool windowDrop(const char* const* paths, int count, int x, int y) = 0;
    // The window lost its contents; the next present must cover all of it.
    virtual void windowExposed() = 0;
};

// A view of the kit's pixels: row-major, stride in pixels.
struct PixelRegion {
    const std::uint32_t* pixels;
    int stride;
    int width;
    int height;
};

class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    // Shows the part (x, y, w, h) of the surface.
    virtual void present(const PixelRegion& surface, int x, int y, int w, int h) = 0;
    // Handles what the window system has queued, reporting to the events object.
    virtual void processEvents() = 0;
    virtual int mouseButtons() = 0;
    virtual void mouseLocation(int& x, int& y) = 0;
    // One turn of a modal mouse loop: lets time pass so that polling does not spin.
    virtual void pause() = 0;
    // True once no more input can come (a scripted mouse that ran out); modal loops that wait for
    // a click give up then.
    virtual bool inputEnded() { return false; }
};

// A child window of parent (HWND on Windows, X11 Window id on Linux); null when it cannot be made.
EditorWindow* openChildWindow(void* parent, int width, int height, WindowEvents* events);
// The window system child windows are made in, by its usual short name: "win32" or "x11".
const char* windowSystem();

void sleepMilliseconds(int milliseconds);

// Handed by a host in place of a window to get an editor's pixels without a window system: the
// editor writes its picture into rgba (width * height * 4 bytes, red first, opaque) each time it
// draws. A plug-in treats its window pointer so only when the host answers audioMasterCanDo with
// kHeadlessParentCanDo, so a real window handle is never read as one.
struct HeadlessParent {
    std::uint32_t magic;  // kHeadlessParentMagic
    std::int32_t width;
    std::int32_t height;
    std::uint8_t* rgba;
    std::int32_t presents;  // counts the pictures written
};
constexpr std::uint32_t kHeadlessParentMagic = 0x4d764870;  // "MvHp"
constexpr const char* kHeadlessParentCanDo = "MorvaneHeadlessParent";
// The same offer where a host names the window system it hands (a CLAP window api).
constexpr const char* kHeadlessParentApi = "morvane.headless";

// A window without a window system. The mouse follows a script: each state holds until the next
// pause, when the following one takes over; after the last the buttons are up.
class HeadlessWindow : public EditorWindow {
public:
    HeadlessWindow(HeadlessParent* target, WindowEvents* events);
    ~HeadlessWindow() override;

    void present(const PixelRegion& surface, int x, int y, int w, int h) override;
    void processEvents() override {}
    int mouseButtons() override;
    void mouseLocation(int& x, int& y) override;
    void pause() override;
    bool inputEnded() override;

    // Appends a mouse state to the script; false when the script is full.
    bool script(int buttons, int x, int y);
    // Presses at (x, y) with the current first script state's buttons: runs the frame's mouse handling.
    void press(int x, int y, int buttons);
    bool drop(const char* const* paths, int count, int x, int y);
    int scriptLeft() const { return count - position; }

private:
    struct State {
        int buttons;
        int x;
        int y;
    };
    static constexpr int kMaxStates = 4096;
    HeadlessParent* target;
    WindowEvents* events;
    std::unique_ptr<State[]> states;
    int count = 0;
    int position = 0;
    int lastX = 0;
    int lastY = 0;
};

// A top-level window for a host that shows an editor in it (plughost editor --window).
class HostWindow {
public:
    static HostWindow* open(int width, int height, const char* title);
    virtual ~HostWindow() = default;
    // The handle to give the plug-in's editor: HWND or X11 Window id.
    virtual void* handle() = 0;
    // Handles queued events; false once the user closed the window.
    virtual bool processEvents() = 0;
    // Where the window's drawing area starts on the screen; false when that cannot be told.
    virtual bool screenOrigin(int& x, int& y) = 0;
};

// Turns a text/uri-list (RFC 2483, as file managers drop it) into local paths. Writes the paths one
// after another, each terminated, into out (room bytes) and their starts into paths (at most
// maxPaths); returns the count. Lines that are comments, not file URIs, name another host, or
// decode to something with a NUL byte are skipped; a path that does not fit ends the list.
int parseUriList(const char* data, std::size_t size, char* out, std::size_t room, const char** paths, int maxPaths);

}  // namespace platform
