// clap.gui and clap.timer-support: the core's editor embedded in the host's window (X11 or Win32),
// or drawn into a headless surface for a host that asks for one by its api name (set_parent then
// hands a platform::HeadlessParent in window.ptr; hosts that know no such api never ask for it).
// There is no idle call in CLAP: the editor idles on a host timer at the rate hosts idle VST 2.x
// editors.
#include <cstdint>
#include <cstring>

#include "clap/ClapPlugin.h"
#include "clap/Extensions.h"
#include "platform/EditorWindow.h"

namespace clapadapter {

namespace {

constexpr std::uint32_t kIdleMilliseconds = 33;

bool CLAP_CALL guiIsApiSupported(const clap_plugin* p, const char* api, bool floating) {
    return ClapPlugin::of(p)->isApiSupported(api, floating);
}
bool CLAP_CALL guiPreferredApi(const clap_plugin*, const char** api, bool* floating) {
    if (!api || !floating) return false;
    *api = platform::windowSystem();
    *floating = false;
    return true;
}
bool CLAP_CALL guiCreate(const clap_plugin* p, const char* api, bool floating) {
    return ClapPlugin::of(p)->createGui(api, floating);
}
void CLAP_CALL guiDestroy(const clap_plugin* p) { ClapPlugin::of(p)->destroyGui(); }
bool CLAP_CALL guiSetScale(const clap_plugin*, double) { return false; }  // the editor has one size
bool CLAP_CALL guiGetSize(const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
    return width && height && ClapPlugin::of(p)->guiSize(*width, *height);
}
bool CLAP_CALL guiCanResize(const clap_plugin*) { return false; }
bool CLAP_CALL guiResizeHints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
// The nearest usable size is the only one.
bool CLAP_CALL guiAdjustSize(const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
    return width && height && ClapPlugin::of(p)->guiSize(*width, *height);
}
bool CLAP_CALL guiSetSize(const clap_plugin* p, std::uint32_t width, std::uint32_t height) {
    std::uint32_t w = 0, h = 0;
    return ClapPlugin::of(p)->guiSize(w, h) && w == width && h == height;
}
bool CLAP_CALL guiSetParent(const clap_plugin* p, const clap_window* window) {
    return window && ClapPlugin::of(p)->setParent(*window);
}
bool CLAP_CALL guiSetTransient(const clap_plugin*, const clap_window*) { return false; }  // embedded only
void CLAP_CALL guiSuggestTitle(const clap_plugin*, const char*) {}
bool CLAP_CALL guiShow(const clap_plugin* p) { return ClapPlugin::of(p)->showGui(); }
bool CLAP_CALL guiHide(const clap_plugin* p) { return ClapPlugin::of(p)->hideGui(); }
void CLAP_CALL timerFired(const clap_plugin* p, clap_id timer) { ClapPlugin::of(p)->onTimer(timer); }

}  // namespace

const clap_plugin_gui kGuiExtension = {guiIsApiSupported, guiPreferredApi, guiCreate,     guiDestroy,
                                       guiSetScale,       guiGetSize,      guiCanResize,  guiResizeHints,
                                       guiAdjustSize,     guiSetSize,      guiSetParent,  guiSetTransient,
                                       guiSuggestTitle,   guiShow,         guiHide};
const clap_plugin_timer_support kTimerExtension = {timerFired};

bool ClapPlugin::isApiSupported(const char* api, bool floating) const {
    if (!api || floating || !core->editor()) return false;
    return std::strcmp(api, platform::windowSystem()) == 0 || std::strcmp(api, platform::kHeadlessParentApi) == 0;
}

bool ClapPlugin::createGui(const char* api, bool floating) {
    if (guiApi != GuiApi::none || !isApiSupported(api, floating)) return false;
    guiApi = std::strcmp(api, platform::kHeadlessParentApi) == 0 ? GuiApi::headless : GuiApi::window;
    core->editor()->setHost(this);
    clap_id timer = CLAP_INVALID_ID;
    if (hostTimers && hostTimers->register_timer && hostTimers->register_timer(host, kIdleMilliseconds, &timer))
        guiTimer = timer;
    return true;
}

void ClapPlugin::destroyGui() {
    if (guiApi == GuiApi::none) return;
    if (core->editor()->isOpen()) core->editor()->close();
    if (guiTimer != CLAP_INVALID_ID && hostTimers && hostTimers->unregister_timer)
        hostTimers->unregister_timer(host, guiTimer);
    guiTimer = CLAP_INVALID_ID;
    guiApi = GuiApi::none;
    guiParent = nullptr;
}

bool ClapPlugin::guiSize(std::uint32_t& width, std::uint32_t& height) const {
    if (!core->editor()) return false;
    const core::EditorSize size = core->editor()->size();
    if (size.width <= 0 || size.height <= 0) return false;
    width = static_cast<std::uint32_t>(size.width);
    height = static_cast<std::uint32_t>(size.height);
    return true;
}

bool ClapPlugin::setParent(const clap_window& window) {
    if (guiApi == GuiApi::none) return false;
    const bool x11 = window.api && std::strcmp(window.api, CLAP_WINDOW_API_X11) == 0;
    void* parent = x11 ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.x11)) : window.ptr;
    if (!parent) return false;
    if (core->editor()->isOpen()) core->editor()->close();
    guiParent = parent;
    return core->editor()->open(guiParent);
}

bool ClapPlugin::showGui() {
    if (guiApi == GuiApi::none || !guiParent) return false;
    return core->editor()->isOpen() || core->editor()->open(guiParent);
}

// Hidden, the editor closes its window; shown again, it opens anew in the same parent.
bool ClapPlugin::hideGui() {
    if (guiApi == GuiApi::none) return false;
    if (core->editor()->isOpen()) core->editor()->close();
    return true;
}

void ClapPlugin::onTimer(clap_id timer) {
    if (timer != guiTimer) return;
    edits.pushHeld();
    if (guiApi != GuiApi::none && core->editor()->isOpen()) core->editor()->idle();
}

}  // namespace clapadapter
