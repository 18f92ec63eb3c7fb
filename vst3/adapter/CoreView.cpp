/*
 * Opens, idles and closes the core's editor inside a parent the host supplies. attached opens the
 * editor, then picks one source of ticks, the run loop of the frame or a timer of our own, and
 * both end in onTimer. The flag open marks the span between attached and removed, and ticks
 * outside it do nothing.
 */
#include "vst3/adapter/CoreView.h"

#include <cstring>

#include "platform/EditorWindow.h"

namespace vst3 {

namespace {

// 30 Hz, the idle rate VST 2.x hosts give the same editors.
constexpr int kIdleMilliseconds = 33;

bool sameText(FIDString a, const char* b) { return a && std::strcmp(a, b) == 0; }

}  // namespace

CoreView::CoreView(CoreComponent& owner) : owner(owner) { owner.addRef(); }

CoreView::~CoreView() {
    // removed and viewClosed still need the component, so its reference goes last.
    if (open) removed();
    owner.viewClosed(this);
    owner.release();
}

tresult CoreView::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // Both bases derive from FUnknown, so the offer names IPlugView as the one path to it.
    if (offer<FUnknown, IPlugView>(this, iid, obj) || offer<IPlugView>(this, iid, obj) ||
        offer<ITimerHandler>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 CoreView::release() {
    // Kept in a local, as the members are gone after the delete.
    const uint32 left = refs.drop();
    if (left == 0) delete this;
    return left;
}

tresult CoreView::isPlatformTypeSupported(FIDString type) {
    return sameText(type, kPlatformWindowType) || sameText(type, platform::kHeadlessParentCanDo) ? kResultTrue : kResultFalse;
}

tresult CoreView::attached(void* parent, FIDString type) {
    core::Editor* editor = owner.plugin().editor();
    if (!editor || open || !parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    // The editor asks whether its parent is a headless one while it opens and draws.
    owner.setHeadlessAttach(sameText(type, platform::kHeadlessParentCanDo));
    if (!editor->open(parent)) {
        owner.setHeadlessAttach(false);
        return kResultFalse;
    }
    open = true;
    // The frame is read only here, so a setFrame after attached brings no run loop into use.
    if (frame) runLoop.adopt(ask<IRunLoop>(frame));
    if (!runLoop || runLoop->registerTimer(this, kIdleMilliseconds) != kResultOk) {
        // removed unregisters from a run loop still held, so one that refused the timer is let go
        // here.
        runLoop.reset();
        ownTimer = platform::IdleTimer::start(kIdleMilliseconds, &CoreView::tick, this);
    }
    return kResultOk;
}

tresult CoreView::removed() {
    if (!open) return kResultFalse;
    // Ticks stop before the editor closes, so none reaches it afterwards.
    if (runLoop) runLoop->unregisterTimer(this);
    runLoop.reset();
    ownTimer.reset();
    if (core::Editor* editor = owner.plugin().editor()) editor->close();
    owner.setHeadlessAttach(false);
    open = false;
    return kResultOk;
}

tresult CoreView::getSize(ViewRect* size) {
    core::Editor* editor = owner.plugin().editor();
    if (!size || !editor) return kInvalidArgument;
    const core::EditorSize s = editor->size();
    *size = {0, 0, s.width, s.height};
    return kResultOk;
}

// The editor keeps its size; a host that sizes its window otherwise only gets more border.
tresult CoreView::onSize(ViewRect* newSize) { return newSize ? kResultOk : kInvalidArgument; }

tresult CoreView::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    ViewRect size{};
    if (getSize(&size) != kResultOk) return kResultFalse;
    // The top left corner stays: for a 400 by 300 editor, a rect from (10, 20) ends at (410, 320).
    rect->right = rect->left + size.width();
    rect->bottom = rect->top + size.height();
    return kResultOk;
}

tresult CoreView::setFrame(IPlugFrame* newFrame) {
    frame = newFrame;
    return kResultOk;
}

void CoreView::onTimer() {
    if (!open) return;
    if (core::Editor* editor = owner.plugin().editor()) editor->idle();
    owner.deliverDeferred();
}

}  // namespace vst3
