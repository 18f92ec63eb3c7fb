// Editor windows on X11. The editor opens its own display connection (hosts do not hand theirs
// over), makes a child of the host's Window and handles its events when the editor idles.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/EditorWindow.h"

namespace platform {

namespace {

// X errors (a parent that vanished, a property that went away during a drop) must not reach the
// default handler, which ends the host. The handler is swapped in only around our own requests.
int ignoredErrors = 0;
// Errors about the editor window itself, as opposed to a drop source that went away.
XID watchedWindow = 0;
int watchedErrors = 0;
// Both traps install this handler. It counts every error, and counts it a second time in
// watchedErrors when the failing resource is the watched window. The counters only grow, so a trap
// compares them with the value it saved at its start, which keeps nested traps independent of each
// other.
int countError(Display*, XErrorEvent* error) {
    ++ignoredErrors;
    if (error && watchedWindow && error->resourceid == watchedWindow) ++watchedErrors;
    return 0;
}

// Scoped guard for requests that name windows owned by someone else. X requests are asynchronous
// and the error handler is process-wide, so each swap of the handler comes after an XSync;
// otherwise an error would reach whichever handler happened to be installed when it arrived.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display(display) {
        // Errors of requests made earlier still go to the handler that was in place for them, and
        // stay out of this trap's count.
        XSync(display, False);
        before = ignoredErrors;
        previous = XSetErrorHandler(countError);
    }
    // Waits for the server's answers so that errors of our requests are counted here.
    bool failed() {
        XSync(display, False);
        return ignoredErrors != before;
    }
    ~ErrorTrap() {
        // Must come before the handler is put back: an error still on its way would otherwise
        // reach the previous handler.
        XSync(display, False);
        XSetErrorHandler(previous);
    }

private:
    Display* display;
    int before;
    int (*previous)(Display*, XErrorEvent*);
};

// Around the editor window's everyday requests. The connection is the editor's own, so every error
// on it comes from one of them; the requests' errors are collected before the host's handler
// returns. An error means the window is gone (its parent was destroyed before the editor closed):
// the window then stops talking to the server.
class WindowTrap {
public:
    // Traps can nest, since an event callback may call present() while processEvents() holds its
    // own trap. The outer window id is therefore saved and put back on leaving.
    WindowTrap(Display* display, Window window, bool& broken)
        : display(display), broken(broken), before(watchedErrors), outerWindow(watchedWindow) {
        watchedWindow = window;
        previous = XSetErrorHandler(countError);
    }
    ~WindowTrap() {
        XSync(display, False);
        XSetErrorHandler(previous);
        // Only errors that name the editor window count here. A drop source that has gone away
        // raises errors with its own id and leaves the window usable.
        if (watchedErrors != before) broken = true;
        watchedWindow = outerWindow;
    }

private:
    Display* display;
    // Refers to the caller's flag, which is set only when the trap ends. Code inside the trapped
    // scope does not see it change because of its own requests.
    bool& broken;
    int before;
    XID outerWindow;
    int (*previous)(Display*, XErrorEvent*);
};

// Limit in bytes for the drop data read from the property, and also the size of the buffer handed
// to parseUriList.
constexpr int kDropRoom = 64 * 1024;
constexpr int kMaxDropPaths = 256;

class X11ChildWindow : public EditorWindow {
public:
    // Takes over both the connection and the window: the destructor destroys the one and closes
    // the other. The events pointer is only borrowed and must stay valid as long as
    // processEvents() may be called.
    X11ChildWindow(Display* display, Window window, WindowEvents* events)
        : display(display), window(window), events(events) {
        gc = XCreateGC(display, window, 0, nullptr);
        const int screen = DefaultScreen(display);
        visual = DefaultVisual(display, screen);
        depth = DefaultDepth(display, screen);
        // True when a 0xRRGGBB word is already a pixel of this visual, so present() can send the
        // surface without converting it.
        directPixels = (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
                       visual->blue_mask == 0xff;
        xdndAware = XInternAtom(display, "XdndAware", False);
        xdndEnter = XInternAtom(display, "XdndEnter", False);
        xdndPosition = XInternAtom(display, "XdndPosition", False);
        xdndStatus = XInternAtom(display, "XdndStatus", False);
        xdndLeave = XInternAtom(display, "XdndLeave", False);
        xdndDrop = XInternAtom(display, "XdndDrop", False);
        xdndFinished = XInternAtom(display, "XdndFinished", False);
        xdndSelection = XInternAtom(display, "XdndSelection", False);
        xdndTypeList = XInternAtom(display, "XdndTypeList", False);
        xdndActionCopy = XInternAtom(display, "XdndActionCopy", False);
        uriList = XInternAtom(display, "text/uri-list", False);
        dropProperty = XInternAtom(display, "MORVANE_DROP", False);
        // Xlib expects format 32 property data as an array of long, even where long has 64 bits,
        // so a 32-bit integer would not do here.
        const long version = 5;
        XChangeProperty(display, window, xdndAware, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
        XMapWindow(display, window);
        // Nothing here waits for an answer, so without the flush the map request could sit in
        // Xlib's buffer until the next call that sends it.
        XFlush(display);
    }

    ~X11ChildWindow() override {
        {
            // The host may already have destroyed the parent, and this window with it. The errors
            // that follow are swallowed, and the outcome no longer matters. The inner block makes
            // the trap end, with its XSync, before the connection is closed.
            bool ignored = false;
            WindowTrap trap(display, window, ignored);
            XFreeGC(display, gc);
            XDestroyWindow(display, window);
        }
        XCloseDisplay(display);
    }

    void present(const PixelRegion& surface, int x, int y, int w, int h) override {
        if (broken) return;
        WindowTrap trap(display, window, broken);
        // Cuts off the part left of the surface: x = -10 with w = 50 becomes x = 0 with w = 40.
        // The width has to be changed first, while x still holds the negative value.
        if (x < 0) w += x, x = 0;
        if (y < 0) h += y, y = 0;
        // With a surface 490 wide, x = 480 and w = 50 leave w = 10. A start beyond the edge, such
        // as x = 500, gives a negative width, which the test below turns away.
        if (x + w > surface.width) w = surface.width - x;
        if (y + h > surface.height) h = surface.height - y;
        if (w <= 0 || h <= 0) return;
        if (directPixels) {
            // The image describes the whole surface in place, without a copy, so source and target
            // positions in XPutImage are the same. The stride counts pixels and Xlib wants bytes
            // per line, hence the factor 4.
            XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                         const_cast<char*>(reinterpret_cast<const char*>(surface.pixels)),
                                         static_cast<unsigned>(surface.width), static_cast<unsigned>(surface.height),
                                         32, surface.stride * 4);
            if (!image) return;
            // XCreateImage fills in the server's byte order. This states the order of the
            // surface's words instead, and Xlib swaps bytes when the server's order differs.
            image->byte_order = LSBFirst;
            XPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
            image->data = nullptr;  // the pixels belong to the kit
            XDestroyImage(image);
        } else {
            // Uncommon visuals: convert through Xlib, one pixel at a time.
            XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                         static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
            if (!image) return;
            // This image covers only the clipped rectangle. Xlib has worked out bytes_per_line
            // from the depth and padding, so the buffer can be sized only after the image exists.
            const std::unique_ptr<char[]> converted(
                new (std::nothrow) char[static_cast<std::size_t>(image->bytes_per_line) * h]);
            if (!converted) {
                // The image has no data yet, so this releases just the structure.
                XDestroyImage(image);
                return;
            }
            image->data = converted.get();
            for (int row = 0; row < h; ++row)
                for (int column = 0; column < w; ++column) {
                    // Image positions start at the rectangle's corner, surface positions at the
                    // surface's own, so x and y are added on the reading side only.
                    const std::uint32_t p = surface.pixels[static_cast<std::size_t>(y + row) * surface.stride + x + column];
                    XPutPixel(image, column, row, pixelValue(p));
                }
            XPutImage(display, window, gc, image, 0, 0, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
            image->data = nullptr;  // converted releases it, not Xlib
            XDestroyImage(image);
        }
        XFlush(display);
    }

    void processEvents() override {
        if (broken) return;
        WindowTrap trap(display, window, broken);
        // XPending also sends buffered requests and does not block, so the loop empties the queue
        // and returns to the host.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            switch (event.type) {
                case Expose:
                    // The count tells how many Expose events of the same series still follow. A
                    // series counted 2, 1, 0 leads to one repaint call, at its end.
                    if (event.xexpose.count == 0) events->windowExposed();
                    break;
                case ButtonPress: {
                    const int button = static_cast<int>(event.xbutton.button);
                    if (button < 1 || button > 3) break;  // wheel steps are not clicks
                    // The state in a ButtonPress describes the moment before the press, so the new
                    // button is missing from it and is added on the next line. Shift with a left
                    // click gives kMouseShift from the state and kMouseLeft from the button.
                    int buttons = modifierBits(event.xbutton.state);
                    buttons |= button == 1 ? kMouseLeft : button == 2 ? kMouseMiddle : kMouseRight;
                    events->windowMouseDown(event.xbutton.x, event.xbutton.y, buttons);
                    break;
                }
                case ClientMessage: handleDnd(event.xclient); break;
                case SelectionNotify: handleSelection(event.xselection); break;
                default: break;
            }
        }
    }

    int mouseButtons() override {
        if (broken) return 0;
        WindowTrap trap(display, window, broken);
        Window root, child;
        int rootX, rootY, x, y;
        unsigned int mask = 0;
        // The query fails when the pointer is on another screen; no buttons or modifiers are then
        // reported.
        if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask)) return 0;
        return modifierBits(mask);
    }

    void mouseLocation(int& x, int& y) override {
        // Where the pointer cannot be read, the last position stands.
        if (broken) return;
        WindowTrap trap(display, window, broken);
        Window root, child;
        int rootX, rootY, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        if (XQueryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask)) {
            x = windowX;
            y = windowY;
        }
    }

    void pause() override { sleepMilliseconds(5); }

private:
    static int modifierBits(unsigned int state) {
        int bits = 0;
        if (state & Button1Mask) bits |= kMouseLeft;
        if (state & Button2Mask) bits |= kMouseMiddle;
        if (state & Button3Mask) bits |= kMouseRight;
        if (state & ShiftMask) bits |= kMouseShift;
        if (state & ControlMask) bits |= kMouseControl;
        if (state & Mod1Mask) bits |= kMouseAlt;
        return bits;
    }

    // Converts a 0xRRGGBB value for a visual with arbitrary channel masks. Each channel finds the
    // position and width of its mask, scales the 8-bit value to that width and moves it into
    // place.
    unsigned long pixelValue(std::uint32_t p) const {
        auto channel = [](unsigned long mask, unsigned value) {
            // An empty mask has no set bit, so the search for the lowest one below would not end
            // properly.
            if (!mask) return 0ul;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            int bits = 0;
            while ((mask >> (shift + bits)) & 1) ++bits;
            // For a red mask of 0xf800 the shift is 11 and the width 5: 0xff >> 3 gives 31, and 31
            // << 11 gives 0xf800. A 10-bit channel goes the other way, 255 << 2 giving 1020.
            const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
            return (scaled << shift) & mask;
        };
        return channel(visual->red_mask, (p >> 16) & 0xff) | channel(visual->green_mask, (p >> 8) & 0xff) |
               channel(visual->blue_mask, p & 0xff);
    }

    // Sends one XDND answer to the current source, with this window's id in the first slot as the
    // protocol requires. The source belongs to another client and may vanish at any time, hence
    // the ErrorTrap.
    void sendToSource(Atom type, long l1, long l2, long l3, long l4) {
        XEvent reply{};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = display;
        reply.xclient.window = dndSource;
        reply.xclient.message_type = type;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(window);
        reply.xclient.data.l[1] = l1;
        reply.xclient.data.l[2] = l2;
        reply.xclient.data.l[3] = l3;
        reply.xclient.data.l[4] = l4;
        ErrorTrap trap(display);
        XSendEvent(display, dndSource, False, NoEventMask, &reply);
    }

    // Follows the source through the XDND steps. Enter records whether it offers a URI list,
    // position answers with that verdict and stores the place, leave forgets the source, and drop
    // asks for the data. The data arrives later as a SelectionNotify, which handleSelection()
    // finishes.
    void handleDnd(const XClientMessageEvent& message) {
        if (message.message_type == xdndEnter) {
            dndSource = static_cast<Window>(message.data.l[0]);
            dndAcceptable = false;
            if (message.data.l[1] & 1) {
                // More than three types: the full list is a property of the source window.
                ErrorTrap trap(display);
                Atom actualType;
                int actualFormat;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, dndSource, xdndTypeList, 0, 1024, False, XA_ATOM, &actualType,
                                       &actualFormat, &count, &after, &data) == Success &&
                    data && actualFormat == 32) {
                    // Format 32 data comes back as an array of long-sized items, which is what
                    // Atom is, so the cast reads one type per item.
                    const Atom* types = reinterpret_cast<const Atom*>(data);
                    for (unsigned long i = 0; i < count; ++i)
                        if (types[i] == uriList) dndAcceptable = true;
                }
                if (data) XFree(data);
            } else {
                for (int i = 2; i < 5; ++i)
                    if (static_cast<Atom>(message.data.l[i]) == uriList) dndAcceptable = true;
            }
        } else if (message.message_type == xdndPosition) {
            dndSource = static_cast<Window>(message.data.l[0]);
            // Both root coordinates share one value, x in the upper 16 bits: 0x01900064 means x =
            // 400 and y = 100.
            const int rootX = static_cast<int>((message.data.l[2] >> 16) & 0xffff);
            const int rootY = static_cast<int>(message.data.l[2] & 0xffff);
            Window child;
            // The drop message carries no position, so the place stored by the last position
            // message is the one reported with the drop.
            XTranslateCoordinates(display, DefaultRootWindow(display), window, rootX, rootY, &dropX, &dropY, &child);
            // Bit 1 asks for further positions while the pointer moves inside the window.
            sendToSource(xdndStatus, dndAcceptable ? 3 : 2, 0, 0, dndAcceptable ? static_cast<long>(xdndActionCopy) : 0);
        } else if (message.message_type == xdndLeave) {
            dndSource = 0;
            dndAcceptable = false;
        } else if (message.message_type == xdndDrop) {
            dndSource = static_cast<Window>(message.data.l[0]);
            // A refused drop is answered too, because the source waits for XdndFinished before it
            // ends the operation.
            if (!dndAcceptable) {
                sendToSource(xdndFinished, 0, 0, 0, 0);
                return;
            }
            // Asks the source to write its URI list into dropProperty on this window. The
            // timestamp from the drop message identifies which ownership of the selection is
            // meant.
            XConvertSelection(display, xdndSelection, uriList, dropProperty, window,
                              static_cast<Time>(message.data.l[2]));
            XFlush(display);
        }
    }

    void handleSelection(const XSelectionEvent& selection) {
        // Ignores answers about other selections, and ones that arrive when no drag is in
        // progress.
        if (selection.selection != xdndSelection || !dndSource) return;
        bool accepted = false;
        // None means that the source could not deliver the data. The code below still reports the
        // drop as finished, but not accepted.
        if (selection.property != None) {
            Atom actualType;
            int actualFormat;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length is given in 32-bit units, so 65536 / 4 = 16384 units cover kDropRoom
            // bytes. True deletes the property once it has been read to its end.
            if (XGetWindowProperty(display, window, dropProperty, 0, kDropRoom / 4, True, AnyPropertyType, &actualType,
                                   &actualFormat, &count, &after, &data) == Success &&
                data && actualFormat == 8) {
                const std::unique_ptr<char[]> room(new (std::nothrow) char[kDropRoom]);
                const std::unique_ptr<const char*[]> paths(new (std::nothrow) const char*[kMaxDropPaths]);
                if (room && paths) {
                    const int found = parseUriList(reinterpret_cast<const char*>(data), count, room.get(), kDropRoom,
                                                   paths.get(), kMaxDropPaths);
                    // The path array and its buffer are released when this block ends, so the
                    // receiver must copy what it wants to keep. Without a usable path it is not
                    // called and the drop counts as refused.
                    if (found > 0) accepted = events->windowDrop(paths.get(), found, dropX, dropY);
                }
            }
            if (data) XFree(data);
        }
        sendToSource(xdndFinished, accepted ? 1 : 0, accepted ? static_cast<long>(xdndActionCopy) : 0, 0, 0);
        dndSource = 0;
        dndAcceptable = false;
    }

    Display* display;
    Window window;
    WindowEvents* events;
    GC gc;
    Visual* visual;
    int depth;
    bool directPixels;
    Atom xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished, xdndSelection,
        xdndTypeList, xdndActionCopy, uriList, dropProperty;
    Window dndSource = 0;
    bool dndAcceptable = false;
    // Once set it stays set: painting, event handling and pointer queries then return early, and
    // only the destructor still sends requests for the window.
    bool broken = false;
    int dropX = 0;
    int dropY = 0;
};

class X11HostWindow : public HostWindow {
public:
    // Takes over the connection and the window. Registering WM_DELETE_WINDOW makes the window
    // manager send a message when the user closes the window, instead of cutting the connection.
    X11HostWindow(Display* display, Window window) : display(display), window(window) {
        deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, window, &deleteWindow, 1);
    }
    ~X11HostWindow() override {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    void* handle() override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }
    // Handles what is queued without waiting. Returns false from the moment a close request was
    // seen, and on every later call as well, since closed is not reset.
    bool processEvents() override {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) closed = true;
        }
        return !closed;
    }
    bool screenOrigin(int& x, int& y) override {
        Window child;
        return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
    }

private:
    Display* display;
    Window window;
    Atom deleteWindow;
    bool closed = false;
};

}  // namespace

EditorWindow* openChildWindow(void* parent, int width, int height, WindowEvents* events) {
    if (!parent || !events || width <= 0 || height <= 0) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const Window parentWindow = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent));
    Window window = 0;
    {
        // The parent id comes from the host and may be invalid. XCreateWindow returns an id at
        // once without asking the server, so only the sync in failed() shows whether the window
        // really exists.
        ErrorTrap trap(display);
        XSetWindowAttributes attributes{};
        attributes.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
        attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
        window = XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
        if (trap.failed()) window = 0;
    }
    if (!window) {
        XCloseDisplay(display);
        return nullptr;
    }
    EditorWindow* result = new (std::nothrow) X11ChildWindow(display, window, events);
    // No object has taken over the window and the connection at this point, so both are released
    // here.
    if (!result) {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    return result;
}

HostWindow* HostWindow::open(int width, int height, const char* title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                              BlackPixel(display, screen));
    XStoreName(display, window, title ? title : "");
    XSizeHints hints{};
    // Equal minimum and maximum sizes ask the window manager to keep the window at a fixed size.
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);
    X11HostWindow* host = new (std::nothrow) X11HostWindow(display, window);
    if (!host) {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        return nullptr;
    }
    XMapWindow(display, window);
    // The editor's connection must find the window on the server before it makes its child.
    XSync(display, False);
    return host;
}

const char* windowSystem() { return "x11"; }

}  // namespace platform
