// The frame: the editor's window with its views. It owns the views (they die with it), draws the
// dirty ones on idle and shows the result in its window, routes mouse presses and dropped files
// to the view under the pointer, and reports edits of a parameter to the host through the editor.
#pragma once

#include <memory>
#include <vector>

#include "kit/CBitmap.h"
#include "kit/CDrawContext.h"
#include "kit/FontFace.h"
#include "kit/CView.h"
#include "platform/EditorWindow.h"

class AEffGUIEditor;

class CFrame : public CView, public platform::WindowEvents {
public:
    // A window of size as a child of systemWindow (HWND or X11 Window id). Without a system
    // window the frame draws into a headless surface (tests, pictures); the editor decides
    // whether its host wants that (see AEffGUIEditor).
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    ~CFrame() override;

    // False when no window could be made or the surface not allocated.
    bool isOpen() const { return window != nullptr && pixels != nullptr; }

    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background.get(); }
    void setBackgroundColor(const CColor& color);

    // Takes ownership, also when it fails (the view is then deleted).
    bool addView(CView* view);
    // Takes the view out; it is deleted unless keep is set.
    bool removeView(CView* view, bool keep = false);
    bool isChild(const CView* view) const;
    int getNbViews() const { return static_cast<int>(views.size()); }
    CView* getView(int index) const { return index >= 0 && index < getNbViews() ? views[index].get() : nullptr; }
    // Topmost mouse-enabled view containing the point.
    CView* getViewAt(const CPoint& where) const;

    void beginEdit(int tag);
    void endEdit(int tag);
    void setFocusView(CView* view) { focusView = view; }
    CView* getFocusView() const { return focusView; }
    AEffGUIEditor* getEditor() const { return editor; }

    // A view drawn over all others until cleared (the option menu's open list).
    void setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    // Draws every dirty view (and what lies over it) and shows the changes; handles window events first.
    void idle();
    // The editor's idle from inside a mouse loop.
    void doIdleStuff();
    // Everything is drawn again on the next idle.
    void redraw() { fullRedraw = true; }
    // The area is drawn again on the next idle: background first, then the views over it.
    void invalidate(const CRect& rect);

    int getMouseButtons();
    void getMouseLocation(CPoint& where);
    bool inMouseLoop() const { return mouseDepth > 0; }
    // True once no further input can come (a headless script that ran out): loops that wait for a
    // click give up then.
    bool mouseInputEnded() const { return !window || window->inputEnded(); }

    CDrawContext* getDrawContext() { return context.get(); }
    const PixelSurface& getSurface() const { return surface; }
    FontCache* getFontCache() { return &fonts; }
    platform::EditorWindow* getWindow() const { return window.get(); }

    void draw(CDrawContext* context) override;

    // Window events.
    void windowMouseDown(int x, int y, int buttons) override;
    bool windowDrop(const char* const* paths, int count, int x, int y) override;
    void windowExposed() override { presentAll = true; }

private:
    void drawRegion(const CRect& region);
    void addDamage(const CRect& rect);
    bool overlapsDamage(const CRect& rect) const;
    static CRect extent(const CView* view);

    AEffGUIEditor* editor;
    std::unique_ptr<platform::EditorWindow> window;
    std::unique_ptr<std::uint32_t[]> pixels;
    PixelSurface surface;
    std::unique_ptr<CDrawContext> context;
    FontCache fonts;
    BitmapReference background;
    CColor backgroundColor = kBlackCColor;
    std::vector<std::unique_ptr<CView>> views;
    CView* focusView = nullptr;
    CView* modalView = nullptr;
    bool fullRedraw = true;
    bool presentAll = true;
    CRect pendingRegion;
    int mouseDepth = 0;

    static constexpr int kMaxDamage = 32;
    CRect damage[kMaxDamage];
    int damageCount = 0;
};
