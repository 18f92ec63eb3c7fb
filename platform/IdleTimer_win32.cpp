// A message-only window whose WM_TIMER calls the tick: the timer's messages come through the host's
// own message loop on the thread that made it, so the tick runs where the editor's window lives.
#include <windows.h>

#include <cstdio>
#include <new>

#include "platform/IdleTimer.h"

namespace platform {

namespace {

HINSTANCE moduleHandle() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&moduleHandle), &module);
    return module;
}

class Win32IdleTimer final : public IdleTimer {
public:
    Win32IdleTimer(void (*tick)(void*), void* context) : tick(tick), context(context) {}

    ~Win32IdleTimer() override {
        if (!hwnd) return;
        KillTimer(hwnd, kTimerId);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
        if (--classUsers == 0) UnregisterClassA(name, moduleHandle());
    }

    bool create(int milliseconds) {
        // Each module its own class, so that a window procedure is never one of an unloaded module.
        std::snprintf(name, sizeof name, "MorvaneIdle%p", static_cast<void*>(moduleHandle()));
        if (classUsers++ == 0) {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = windowProc;
            windowClass.hInstance = moduleHandle();
            windowClass.lpszClassName = name;
            RegisterClassA(&windowClass);
        }
        hwnd = CreateWindowExA(0, name, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, moduleHandle(), nullptr);
        if (!hwnd) {
            if (--classUsers == 0) UnregisterClassA(name, moduleHandle());
            return false;
        }
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return SetTimer(hwnd, kTimerId, static_cast<UINT>(milliseconds), nullptr) != 0;
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_TIMER && wParam == kTimerId) {
            auto* self = reinterpret_cast<Win32IdleTimer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
            if (self) self->tick(self->context);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    static constexpr UINT_PTR kTimerId = 1;
    static inline int classUsers = 0;
    void (*tick)(void*);
    void* context;
    HWND hwnd = nullptr;
    char name[64] = {};
};

}  // namespace

std::unique_ptr<IdleTimer> IdleTimer::start(int milliseconds, void (*tick)(void* context), void* context) {
    std::unique_ptr<Win32IdleTimer> timer(new (std::nothrow) Win32IdleTimer(tick, context));
    if (!timer || !timer->create(milliseconds)) return nullptr;
    return timer;
}

}  // namespace platform
