// Editor windows on Win32: a child of the host's HWND showing the kit's surface, mouse state from
// the live key and button state, and files dropped from Explorer.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <new>

#include "platform/EditorWindow.h"

namespace platform {

namespace {

// Looks the module up by the address of this function, so inside a plug-in DLL it gives the DLL
// and not the host's program. The reference count is left unchanged, so there is nothing to free.
HINSTANCE moduleHandle() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&moduleHandle), &module);
    return module;
}

// Each module registers its own class name, so that two plug-in DLLs in one host do not share a
// window procedure that one of them may unload.
void className(char* out, int room, const char* kind) {
    // The module's load address makes the name differ between modules, and the same kind gives the
    // same name each time, which lets the destructor rebuild it to unregister the class.
    std::snprintf(out, static_cast<size_t>(room), "Morvane%s%p", kind, static_cast<void*>(moduleHandle()));
}

constexpr int kMaxDropPaths = 256;
// Bytes kept for each dropped path, 260 * 4 = 1040; with 256 paths the drop buffer takes at most
// 266,241 bytes, its spare byte included.
constexpr int kPathRoom = MAX_PATH * 4;

// A child window that keeps the last presented surface and repaints from it. Windows finds the
// object through GWLP_USERDATA, which is set only between the end of create and the start of the
// destructor. The events pointer is not owned and must stay valid while messages can arrive.
class Win32ChildWindow : public EditorWindow {
public:
    Win32ChildWindow(int width, int height, WindowEvents* events) : width(width), height(height), events(events) {}

    ~Win32ChildWindow() override {
        if (hwnd) {
            // DestroyWindow sends messages to windowProc before it returns; with the pointer
            // cleared they get default handling instead of reaching an object being destroyed.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
        // Runs even without a window, because create counts itself before it tries to make one.
        // The class goes only after the last window, since Windows will not unregister a class
        // still in use.
        if (--classUsers == 0) {
            char name[64];
            className(name, sizeof name, "Editor");
            UnregisterClassA(name, moduleHandle());
        }
    }

    bool create(HWND parent) {
        char name[64];
        className(name, sizeof name, "Editor");
        if (classUsers++ == 0) {
            WNDCLASSA windowClass{};
            // Without this style Windows sends no double-click messages. windowProc treats one as
            // another press, so a fast second click arrives as a mouse down too.
            windowClass.style = CS_DBLCLKS;
            windowClass.lpfnWndProc = windowProc;
            windowClass.hInstance = moduleHandle();
            windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
            windowClass.lpszClassName = name;
            RegisterClassA(&windowClass);
        }
        hwnd = CreateWindowExA(0, name, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width, height, parent,
                               nullptr, moduleHandle(), nullptr);
        if (!hwnd) return false;
        // Messages sent during CreateWindowExA came before this pointer was set and got default
        // handling.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        DragAcceptFiles(hwnd, TRUE);
        return true;
    }

    void present(const PixelRegion& surface, int x, int y, int w, int h) override {
        // Kept before the device context is asked for, so a later WM_PAINT can draw the surface
        // even if this call cannot. The pixels must stay valid until another surface is presented
        // or the window is gone.
        shown = surface;
        HDC dc = GetDC(hwnd);
        if (!dc) return;
        blit(dc, x, y, w, h);
        ReleaseDC(hwnd, dc);
    }

    void processEvents() override {
        // Inside a modal mouse loop the host's message loop does not run; keep our window painted.
        MSG message;
        // The window filter takes only messages for this window and its children; the host's other
        // messages stay queued for its own loop.
        while (PeekMessageA(&message, hwnd, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    int mouseButtons() override {
        // The high bit means that the key is down now; the low bits say something else and are
        // masked off.
        auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
        // GetAsyncKeyState reports the physical buttons; with swapped buttons the right one is primary.
        const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
        int bits = 0;
        if (down(swapped ? VK_RBUTTON : VK_LBUTTON)) bits |= kMouseLeft;
        if (down(VK_MBUTTON)) bits |= kMouseMiddle;
        if (down(swapped ? VK_LBUTTON : VK_RBUTTON)) bits |= kMouseRight;
        if (down(VK_SHIFT)) bits |= kMouseShift;
        if (down(VK_CONTROL)) bits |= kMouseControl;
        if (down(VK_MENU)) bits |= kMouseAlt;
        return bits;
    }

    void mouseLocation(int& x, int& y) override {
        POINT p{};
        GetCursorPos(&p);
        // Gives client coordinates, which are negative when the pointer is left of or above the
        // window.
        ScreenToClient(hwnd, &p);
        x = p.x;
        y = p.y;
    }

    void pause() override { sleepMilliseconds(5); }

private:
    void blit(HDC dc, int x, int y, int w, int h) {
        if (!shown.pixels) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        // The bitmap is declared as wide as the stride, counted in pixels, so that rows with
        // padding line up; the visible part is chosen by the x and w of the copy.
        info.bmiHeader.biWidth = shown.stride;
        info.bmiHeader.biHeight = -shown.height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // SetDIBitsToDevice counts source rows from the bottom of the bitmap even for top-down ones.
        SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), x, shown.height - (y + h), 0,
                          static_cast<UINT>(shown.height), shown.pixels, &info, DIB_RGB_COLORS);
    }

    // Translates the state carried by a mouse message, as it was when the click happened, whereas
    // mouseButtons reads the present state. The MK_ button flags already follow swapped buttons.
    // They have no flag for Alt, so that comes from GetKeyState, which keeps step with the
    // messages the thread has taken.
    static int wParamButtons(WPARAM w) {
        int bits = 0;
        if (w & MK_LBUTTON) bits |= kMouseLeft;
        if (w & MK_MBUTTON) bits |= kMouseMiddle;
        if (w & MK_RBUTTON) bits |= kMouseRight;
        if (w & MK_SHIFT) bits |= kMouseShift;
        if (w & MK_CONTROL) bits |= kMouseControl;
        if (GetKeyState(VK_MENU) & 0x8000) bits |= kMouseAlt;
        return bits;
    }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Win32ChildWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(hwnd, &paint);
                // Before the first present there is nothing to draw, so the owner is told instead.
                // BeginPaint and EndPaint are needed in both cases: they mark the area as painted,
                // and without them Windows would keep sending WM_PAINT.
                if (self->shown.pixels)
                    self->blit(dc, 0, 0, self->shown.width, self->shown.height);
                else
                    self->events->windowExposed();
                EndPaint(hwnd, &paint);
                return 0;
            }
            // Nonzero says that the background is dealt with, so no erase shows as flicker before
            // the surface is drawn.
            case WM_ERASEBKGND: return 1;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONDBLCLK: {
                SetFocus(hwnd);
                // Capture keeps mouse messages coming to this window while the pointer is outside
                // it.
                SetCapture(hwnd);
                // The coordinates are signed 16-bit values: 0xFFFB must read as -5, not 65531.
                const int x = static_cast<short>(LOWORD(lParam));
                const int y = static_cast<short>(HIWORD(lParam));
                self->events->windowMouseDown(x, y, wParamButtons(wParam));
                // The handler may have passed the capture on, so it is released only if still held
                // here. The test uses the hwnd parameter, not self.
                if (GetCapture() == hwnd) ReleaseCapture();
                return 0;
            }
            case WM_DROPFILES: {
                HDROP drop = reinterpret_cast<HDROP>(wParam);
                POINT where{};
                DragQueryPoint(drop, &where);
                // The index 0xFFFFFFFF asks for the number of files instead of a name.
                const UINT total = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
                const int count = total > kMaxDropPaths ? kMaxDropPaths : static_cast<int>(total);
                const std::unique_ptr<char[]> room(new (std::nothrow) char[static_cast<size_t>(count) * kPathRoom + 1]);
                const std::unique_ptr<const char*[]> paths(new (std::nothrow) const char*[count > 0 ? count : 1]);
                int found = 0;
                if (room && paths) {
                    for (int i = 0; i < count; ++i) {
                        char* path = room.get() + static_cast<size_t>(i) * kPathRoom;
                        const UINT length = DragQueryFileA(drop, static_cast<UINT>(i), path, kPathRoom);
                        // A path that did not fit would be a different file; leave it out.
                        if (length > 0 && length < kPathRoom) paths[found++] = path;
                    }
                    // The paths point into room, which is freed when this case ends, so the
                    // receiver must copy any it keeps. The position is in client coordinates.
                    if (found > 0) self->events->windowDrop(paths.get(), found, where.x, where.y);
                }
                // Frees the system's memory for the drop, so it has to run even when the
                // allocations failed or no path was usable.
                DragFinish(drop);
                return 0;
            }
            default: return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }

    // Shared by the child windows of this module: the first create registers the class, the last
    // destructor removes it.
    static inline int classUsers = 0;
    HWND hwnd = nullptr;
    int width;
    int height;
    WindowEvents* events;
    PixelRegion shown{nullptr, 0, 0, 0};
};

class Win32HostWindow : public HostWindow {
public:
    ~Win32HostWindow() override {
        if (hwnd) DestroyWindow(hwnd);
    }
    bool create(int width, int height, const char* title) {
        char name[64];
        className(name, sizeof name, "Host");
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = moduleHandle();
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = name;
        // For a later host window this call fails because the name is taken, and the class
        // registered first is used.
        RegisterClassA(&windowClass);
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT frame{0, 0, width, height};
        // Grows the client size to the outer size, so that the drawing area is width by height.
        // With a border of 8, a width of 800 gives left -8 and right 808, hence 816 across.
        AdjustWindowRect(&frame, style, FALSE);
        hwnd = CreateWindowExA(0, name, title ? title : "", style | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, moduleHandle(),
                               nullptr);
        if (!hwnd) return false;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return true;
    }
    void* handle() override { return hwnd; }
    bool processEvents() override {
        MSG message;
        // No window filter here: this is the thread's message loop, so it also serves child
        // windows such as an editor inside this one.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return !closed;
    }
    bool screenOrigin(int& x, int& y) override {
        POINT p{0, 0};
        if (!ClientToScreen(hwnd, &p)) return false;
        x = p.x;
        y = p.y;
        return true;
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Win32HostWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self && message == WM_CLOSE) {
            // Only noted, not passed on, because the default handling would destroy the window at
            // once. It stays valid until the destructor, and processEvents reports the wish by
            // returning false.
            self->closed = true;
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    HWND hwnd = nullptr;
    bool closed = false;
};

}  // namespace

EditorWindow* openChildWindow(void* parent, int width, int height, WindowEvents* events) {
    if (!parent || !events || width <= 0 || height <= 0 || !IsWindow(static_cast<HWND>(parent))) return nullptr;
    std::unique_ptr<Win32ChildWindow> window(new (std::nothrow) Win32ChildWindow(width, height, events));
    // If create fails, the unique_ptr deletes the object, and its destructor takes back the class
    // count.
    if (!window || !window->create(static_cast<HWND>(parent))) return nullptr;
    return window.release();  // the caller owns it
}

HostWindow* HostWindow::open(int width, int height, const char* title) {
    std::unique_ptr<Win32HostWindow> window(new (std::nothrow) Win32HostWindow());
    if (!window || !window->create(width, height, title)) return nullptr;
    return window.release();  // the caller owns it
}

const char* windowSystem() { return "win32"; }

}  // namespace platform
