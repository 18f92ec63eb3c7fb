// A plug-in's editor as a format adapter sees it, and the host as the editor sees it: neither side
// knows the format.
#pragma once

#include "core/Types.h"

namespace core {

struct EditorSize {
    int32 width = 0;
    int32 height = 0;
};

class EditorHost;

class Editor {
public:
    virtual ~Editor() = default;
    // Once, by the adapter, before the editor opens.
    void setHost(EditorHost* host) { editorHost = host; }
    virtual EditorSize size() const = 0;
    // parent: the host's window (an X11 Window id or an HWND), or a platform::HeadlessParent.
    virtual bool open(void* parent) = 0;
    virtual void close() = 0;
    virtual void idle() = 0;
    virtual bool isOpen() const = 0;

protected:
    EditorHost* editorHost = nullptr;
};

// The editor's way to its host, given by the adapter that opens it.
class EditorHost {
public:
    virtual ~EditorHost() = default;
    // The user set a parameter: the plug-in takes it and the host records it.
    virtual void editParameter(int32 index, float value) = 0;
    virtual void beginEditing(int32 index) = 0;
    virtual void endEditing(int32 index) = 0;
    // A host that runs the editor apart from the plug-in it edits wants to be called at every turn
    // of a mouse loop, while a button is held; others must not be.
    virtual bool wantsLoopIdle() { return false; }
    virtual void loopIdle() {}
    // The host hands a platform::HeadlessParent in place of a window.
    virtual bool givesHeadlessParent() { return false; }
};

}  // namespace core
