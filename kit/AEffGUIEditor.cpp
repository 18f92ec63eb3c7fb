/*
 * Carries an editor through its life between host and frame: open keeps the host's window and asks
 * what the host can do, idle draws, and close deletes the frame before the base lets go. Host
 * calls pass through one helper that tolerates a missing effect or callback.
 */
#include "kit/AEffGUIEditor.h"

#include <memory>

#include "kit/CFrame.h"
#include "platform/EditorWindow.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() { deleteFrame(); }

void AEffGUIEditor::deleteFrame() {
    // The frame member is how an editor hands its frame over; this is its one owner. The member
    // still names the frame while its views go.
    std::unique_ptr<CFrame>(frame).reset();
    // Makes a repeat harmless: the destructor calls this again after close.
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** out) {
    if (!out) return false;
    *out = &rect;
    return true;
}

namespace {
intptr callHost(AudioEffect* effect, int32 opcode, int32 index, void* ptr) {
    if (!effect || !effect->getAudioMaster()) return 0;
    return effect->getAudioMaster()(effect->getAeffect(), opcode, index, 0, ptr, 0.0f);
}

bool hostCanDo(AudioEffect* effect, const char* ask) {
    char text[32] = {};
    // Stops at 31 characters, so the last byte stays zero and ends the text.
    for (int i = 0; ask[i] && i < 31; ++i) text[i] = ask[i];
    return callHost(effect, audioMasterCanDo, 0, text) == 1;
}
}  // namespace

bool AEffGUIEditor::open(void* ptr) {
    AEffEditor::open(ptr);
    hostWantsLoopIdle = hostCanDo(effect, kLoopIdleCanDo);
    return true;
}

void AEffGUIEditor::close() {
    deleteFrame();
    AEffEditor::close();
}

void AEffGUIEditor::idle() {
    // Cleared before drawing, so a postUpdate arriving during the draw stays set for the next
    // turn.
    updatePosted.store(false, std::memory_order_relaxed);
    if (frame) frame->idle();
}

void AEffGUIEditor::setParameter(int32, float) {}

void AEffGUIEditor::beginEdit(int32 index) { callHost(effect, audioMasterBeginEdit, index, nullptr); }

void AEffGUIEditor::endEdit(int32 index) { callHost(effect, audioMasterEndEdit, index, nullptr); }

void AEffGUIEditor::doIdleStuff() {
    idle();
    if (hostWantsLoopIdle) callHost(effect, audioMasterIdle, 0, nullptr);
    if (frame && frame->getWindow()) frame->getWindow()->pause();
}

void AEffGUIEditor::wait(unsigned milliseconds) { platform::sleepMilliseconds(static_cast<int>(milliseconds)); }

bool AEffGUIEditor::hostWantsHeadless(void* ptr) {
    // The host must claim the record first; otherwise ptr may be a real window, and reading a
    // magic number through it would be wrong.
    if (!ptr || !hostCanDo(effect, platform::kHeadlessParentCanDo)) return false;
    return static_cast<const platform::HeadlessParent*>(ptr)->magic == platform::kHeadlessParentMagic;
}
