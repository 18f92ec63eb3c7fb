// Base of the plug-ins' editors on the kit. The subclass sets rect (what the host is told) and
// makes its frame in open; the base draws dirty views on idle and reports edits to the host. It
// knows the plug-in as a core and the host as an editor host, whatever the format between them.
#pragma once

#include <atomic>

#include "core/Editor.h"
#include "core/PluginCore.h"

class CFrame;

// The editor's rectangle, in pixels from the top left.
struct EditorRect {
    int16 top, left, bottom, right;
};

class AEffGUIEditor : public core::Editor {
public:
    explicit AEffGUIEditor(core::PluginCore* effect);
    ~AEffGUIEditor() override;

    core::EditorSize size() const override;
    // Keeps the host's window; the subclass then makes its frame with it.
    bool open(void* ptr) override;
    // Deletes the frame with its views.
    void close() override;
    // Draws every dirty view and shows the result.
    void idle() override;
    bool isOpen() const override { return systemWindow != nullptr; }
    void* getSystemWindow() const { return systemWindow; }
    core::PluginCore* getEffect() const { return effect; }

    // The plug-in calls this after every parameter change, from whatever thread made it.
    virtual void setParameter(int32 index, float value);
    // A user's change of a parameter: the plug-in takes it and the host records it.
    void setParameterAutomated(int32 index, float value);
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
    // and the record carries its magic number.
    bool hostWantsHeadless(void* ptr);

protected:
    // Deletes the frame with its views, if there is one.
    void deleteFrame();

    core::PluginCore* effect;
    EditorRect rect{0, 0, 0, 0};
    // Made by the subclass in open and owned from then on by this base, which deletes it in close,
    // in deleteFrame and at the latest when the editor ends.
    CFrame* frame = nullptr;
    std::atomic<bool> updatePosted{false};

private:
    void* systemWindow = nullptr;
    bool hostWantsLoopIdle = false;  // asked in open
};
