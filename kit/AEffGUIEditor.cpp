/*
 * Runs a kit editor from open to close and passes the user's edits on. Opening keeps the host's
 * window, idle draws through the frame the subclass made, and closing deletes that frame before
 * forgetting the window. Edits go to the editor host, or straight to the core where there is none.
 */
#include "kit/AEffGUIEditor.h"

#include <memory>

#include "kit/CFrame.h"
#include "platform/EditorWindow.h"

AEffGUIEditor::AEffGUIEditor(core::PluginCore* effect) : effect(effect) {}

AEffGUIEditor::~AEffGUIEditor() { deleteFrame(); }

void AEffGUIEditor::deleteFrame() {
    // The frame member is how an editor hands its frame over; this is its one owner. The member
    // still names the frame while its views go.
    std::unique_ptr<CFrame>(frame).reset();
    frame = nullptr;
}

core::EditorSize AEffGUIEditor::size() const { return {rect.right - rect.left, rect.bottom - rect.top}; }

bool AEffGUIEditor::open(void* ptr) {
    systemWindow = ptr;
    hostWantsLoopIdle = editorHost && editorHost->wantsLoopIdle();
    return true;
}

void AEffGUIEditor::close() {
    deleteFrame();
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    updatePosted.store(false, std::memory_order_relaxed);
    if (frame) frame->idle();
}

void AEffGUIEditor::setParameter(int32, float) {}

void AEffGUIEditor::setParameterAutomated(int32 index, float value) {
    if (editorHost)
        editorHost->editParameter(index, value);
    else if (effect)
        effect->setParameter(index, value);
}

void AEffGUIEditor::beginEdit(int32 index) {
    if (editorHost) editorHost->beginEditing(index);
}

void AEffGUIEditor::endEdit(int32 index) {
    if (editorHost) editorHost->endEditing(index);
}

void AEffGUIEditor::doIdleStuff() {
    idle();
    if (hostWantsLoopIdle && editorHost) editorHost->loopIdle();
    // The frame is checked anew, as the idle calls before may have closed the editor and deleted
    // it.
    if (frame && frame->getWindow()) frame->getWindow()->pause();
}

void AEffGUIEditor::wait(unsigned milliseconds) { platform::sleepMilliseconds(static_cast<int>(milliseconds)); }

bool AEffGUIEditor::hostWantsHeadless(void* ptr) {
    // Asked before the pointer is read: unless the host says it gives such a record, ptr stands
    // for a real window and must not be read as one.
    if (!ptr || !editorHost || !editorHost->givesHeadlessParent()) return false;
    return static_cast<const platform::HeadlessParent*>(ptr)->magic == platform::kHeadlessParentMagic;
}
