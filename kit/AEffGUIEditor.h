// Base of the plug-ins' editors on the kit. The subclass sets rect (what the host is told) and
// makes its frame in open; the base draws dirty views on idle and reports edits to the host.
#pragma once

#include <atomic>

#include "host/AudioEffect.h"

class CFrame;

// A host that answers audioMasterCanDo with this is called with audioMasterIdle at every turn of a
// mouse loop (a host that runs the editor apart from the plug-in it edits, and must pass on what the
// editor does while the button is held). Other hosts are not called: some answer audioMasterIdle by
// calling the editor's idle again.
constexpr const char* kLoopIdleCanDo = "MorvaneLoopIdle";

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Keeps the host's window; the subclass then makes its frame with it.
    bool open(void* ptr) override;
    // Deletes the frame with its views.
    void close() override;
    // Draws every dirty view and shows the result.
    void idle() override;

    // The plug-in calls this after every parameter change, from whatever thread made it.
    virtual void setParameter(int32 index, float value);
    // The start and end of a user's edit of a parameter, passed to the host.
    virtual void beginEdit(int32 index);
    virtual void endEdit(int32 index);
    // One turn of a mouse loop: the editor's idle, the host's when it asked for it, then a short pause.
    virtual void doIdleStuff();

    // Asks for a redraw of what changed from a thread other than the editor's; the next idle draws.
    void postUpdate() { updatePosted.store(true, std::memory_order_relaxed); }
    // Sleeps on the editor's thread.
    void wait(unsigned milliseconds);

    CFrame* getFrame() const { return frame; }
    // True when the host handed a platform::HeadlessParent in place of a window: it said so
    // through audioMasterCanDo and the record carries its magic number.
    bool hostWantsHeadless(void* ptr);

protected:
    // Deletes the frame with its views, if there is one.
    void deleteFrame();

    ERect rect{0, 0, 0, 0};
    // Made by the subclass in open and owned from then on by this base, which deletes it in close,
    // in deleteFrame and at the latest when the editor ends.
    CFrame* frame = nullptr;
    std::atomic<bool> updatePosted{false};

private:
    bool hostWantsLoopIdle = false;  // asked in open
};
