// The core's editor in the host's view: attached to the host's window (X11 or HWND), idled by the
// host's run loop where the host gives one (Linux) and by a timer of the user interface thread where
// it does not (Windows). One platform type more is our own: platform::kHeadlessParentCanDo, whose
// parent is a platform::HeadlessParent, as plughost hands it to draw an editor into a picture
// without a window system; a host that does not know it never asks for it.
#pragma once

#include <memory>

#include "platform/IdleTimer.h"
#include "vst3/View.h"
#include "vst3/adapter/CoreComponent.h"

namespace vst3 {

class CoreView final : public IPlugView, public ITimerHandler {
public:
    // Keeps a reference to the component while the view lives.
    explicit CoreView(CoreComponent& owner);
    ~CoreView();
    CoreView(const CoreView&) = delete;
    CoreView& operator=(const CoreView&) = delete;

    tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    uint32 VST3_CALL addRef() override { return refs.add(); }
    uint32 VST3_CALL release() override;

    tresult VST3_CALL isPlatformTypeSupported(FIDString type) override;
    tresult VST3_CALL attached(void* parent, FIDString type) override;
    tresult VST3_CALL removed() override;
    tresult VST3_CALL onWheel(float) override { return kResultFalse; }
    tresult VST3_CALL onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult VST3_CALL onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult VST3_CALL getSize(ViewRect* size) override;
    tresult VST3_CALL onSize(ViewRect* newSize) override;
    tresult VST3_CALL onFocus(TBool) override { return kResultOk; }
    tresult VST3_CALL setFrame(IPlugFrame* frame) override;
    tresult VST3_CALL canResize() override { return kResultFalse; }
    tresult VST3_CALL checkSizeConstraint(ViewRect* rect) override;

    // ITimerHandler: the host's run loop, or our own timer.
    void VST3_CALL onTimer() override;

private:
    static void tick(void* self) { static_cast<CoreView*>(self)->onTimer(); }

    RefCount refs;
    CoreComponent& owner;
    // The host's frame: borrowed, valid until setFrame(nullptr).
    IPlugFrame* frame = nullptr;
    Owned<IRunLoop> runLoop;
    std::unique_ptr<platform::IdleTimer> ownTimer;
    bool open = false;
};

}  // namespace vst3
