// The VST 3 binary interface, part 4: the editor's view, the host's frame around it and the Linux
// run loop that drives it.
#pragma once

#include "vst3/Base.h"

namespace vst3 {

// Edges rather than a size: left 10 and right 110 make a width of 100.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    int32 width() const { return right - left; }
    int32 height() const { return bottom - top; }
};

// The window types a view is attached to: the host's window handle, or an X11 Window id in the pointer.
constexpr const char* kPlatformTypeHWND = "HWND";
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
#if DRUMLET_VST3_COM
// The one window type this build uses. Hosts pass their own copy of the string, so compare the
// characters, not the pointers.
constexpr const char* kPlatformWindowType = kPlatformTypeHWND;
#else
constexpr const char* kPlatformWindowType = kPlatformTypeX11EmbedWindowID;
#endif

// Declared early because the view and the frame name each other in their methods.
class IPlugFrame;

// Implemented by the plug-in and driven by the host: the window exists between attached and
// removed, so whatever attached creates in the parent must be gone when removed returns.
class IPlugView : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult VST3_CALL isPlatformTypeSupported(FIDString type) = 0;
    // type decides how parent is read: a window handle, or an X11 id stored in the pointer's
    // value.
    virtual tresult VST3_CALL attached(void* parent, FIDString type) = 0;
    virtual tresult VST3_CALL removed() = 0;
    virtual tresult VST3_CALL onWheel(float distance) = 0;
    virtual tresult VST3_CALL onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3_CALL onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult VST3_CALL getSize(ViewRect* size) = 0;
    virtual tresult VST3_CALL onSize(ViewRect* newSize) = 0;
    virtual tresult VST3_CALL onFocus(TBool state) = 0;
    virtual tresult VST3_CALL setFrame(IPlugFrame* frame) = 0;
    // Yes is kResultTrue, which is 0, so a plain truth test would read the answer backwards.
    virtual tresult VST3_CALL canResize() = 0;
    // Works in place: the view changes rect to the nearest size it accepts.
    virtual tresult VST3_CALL checkSizeConstraint(ViewRect* rect) = 0;

protected:
    ~IPlugView() = default;
};

// The host's side. A view that wants another size asks here, and the host answers through the
// view's onSize.
class IPlugFrame : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    virtual tresult VST3_CALL resizeView(IPlugView* view, ViewRect* newSize) = 0;

protected:
    ~IPlugFrame() = default;
};

class IEventHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void VST3_CALL onFDIsSet(int fd) = 0;

protected:
    ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void VST3_CALL onTimer() = 0;

protected:
    ~ITimerHandler() = default;
};

// Offered by Linux hosts, so that the plug-in's file descriptors and timers are served by the
// host's own loop. Unregister each handler before it is destroyed, or the loop would call into a
// dead object.
class IRunLoop : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult VST3_CALL registerEventHandler(IEventHandler* handler, int fd) = 0;
    // Takes no descriptor: the handler alone identifies what to remove.
    virtual tresult VST3_CALL unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult VST3_CALL registerTimer(ITimerHandler* handler, uint64 milliseconds) = 0;
    virtual tresult VST3_CALL unregisterTimer(ITimerHandler* handler) = 0;

protected:
    ~IRunLoop() = default;
};

static_assert(sizeof(ViewRect) == 16);

}  // namespace vst3
