// A minimal XDND drag source, as a file manager is one: drops a list of URIs onto the point (x, y) of a
// window and waits for the target to finish. Exit status 0 when the drop was accepted.
// usage: xdnd-drop WINDOW X Y URI...
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// Only the presence of the property counts; the version stored in it is not compared. The call
// also returns Success when the property is missing, so count decides.
bool isAware(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool aware = XGetWindowProperty(display, window, atom(display, "XdndAware"), 0, 1, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data) == Success &&
                       count > 0;
    if (data) XFree(data);
    return aware;
}

// The deepest window under the root point that takes drops, starting from top.
Window findTarget(Display* display, Window top, int rootX, int rootY) {
    Window found = isAware(display, top) ? top : 0;
    Window current = top;
    // Each turn asks for the child of current that contains the point and steps into it, until
    // there is none. The limit bounds the walk at 16 levels.
    for (int depth = 0; depth < 16; ++depth) {
        int x, y;
        Window child = 0;
        if (!XTranslateCoordinates(display, DefaultRootWindow(display), current, rootX, rootY, &x, &y, &child) || !child)
            break;
        // Going deeper does not clear an earlier find: an aware window stays the target when the
        // children under the point are not aware.
        if (isAware(display, child)) found = child;
        current = child;
    }
    return found;
}

// With an empty event mask the server delivers the message to the client that created the target
// window, whatever events that client selected.
void sendMessage(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace

// Exit status 2 means bad usage or no display; 1 means that no window takes drops there, or that
// the drop was refused or not finished in time.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: xdnd-drop WINDOW X Y URI...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdnd-drop: no display\n");
        return 2;
    }
    // Base 0 accepts the window id in decimal or as 0x hexadecimal.
    const Window top = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    std::string uri;  // text/uri-list: one URI a line, each line ended by CR LF
    for (int i = 4; i < argc; ++i) uri += std::string(argv[i]) + "\r\n";
    int rootX = 0, rootY = 0;
    Window ignored;
    // The arguments are relative to the window, while both findTarget() and XdndPosition need root
    // coordinates.
    XTranslateCoordinates(display, top, DefaultRootWindow(display), std::atoi(argv[2]), std::atoi(argv[3]), &rootX,
                          &rootY, &ignored);
    const Window target = findTarget(display, top, rootX, rootY);
    if (!target) {
        std::fprintf(stderr, "xdnd-drop: no window at that point takes drops\n");
        return 1;
    }

    // Never mapped: it only owns the selection and receives the target's replies.
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = atom(display, "XdndSelection"), uriList = atom(display, "text/uri-list");
    const Atom copy = atom(display, "XdndActionCopy");
    // Ownership comes before the first message, because the target may ask for the data as soon as
    // it knows of the drag.
    XSetSelectionOwner(display, selection, source, CurrentTime);
    // The top byte carries protocol version 5. The low bit stays clear, which says that the types
    // are all in the last three fields; here there is one.
    sendMessage(display, target, atom(display, "XdndEnter"), static_cast<long>(source), 5L << 24,
                static_cast<long>(uriList), 0, 0);
    // The point is packed with x in the upper 16 bits and y in the lower: (300, 200) becomes
    // 19661000.
    sendMessage(display, target, atom(display, "XdndPosition"), static_cast<long>(source), 0,
                (static_cast<long>(rootX) << 16) | rootY, CurrentTime, static_cast<long>(copy));

    bool dropped = false, accepted = false;
    // Generous: the target answers from its event loop, which a loaded machine may run late.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        // XNextEvent would block with no time limit, so the loop sleeps 10 ms while nothing is
        // pending and gets to check the deadline.
        if (!XPending(display)) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // The target may send more than one status; after the first accepting one the rest are
        // ignored, so the drop is sent once.
        if (event.type == ClientMessage && event.xclient.message_type == atom(display, "XdndStatus") && !dropped) {
            if (!(event.xclient.data.l[1] & 1)) {
                std::fprintf(stderr, "xdnd-drop: the target does not take text/uri-list\n");
                sendMessage(display, target, atom(display, "XdndLeave"), static_cast<long>(source), 0, 0, 0, 0);
                return 1;
            }
            sendMessage(display, target, atom(display, "XdndDrop"), static_cast<long>(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            // The target fetches the URIs by asking for the selection. The data goes into a
            // property on its own window, and the notification tells it where to look.
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply;
            std::memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion failed, and it stays so for types other
            // than text/uri-list.
            reply.xselection.property = None;
            if (request.target == uriList) {
                // The property is written before the notification is sent, so the data is there
                // when the target reads it.
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atom(display, "XdndFinished")) {
            // Bit 0 reports whether the target accepted the drop. If this message does not arrive
            // within the 30 seconds, accepted stays false.
            accepted = (event.xclient.data.l[1] & 1) != 0;
            break;
        }
    }
    XDestroyWindow(display, source);
    XCloseDisplay(display);
    // "refused" also covers a drop that was sent but not reported finished in time; "never made"
    // means that no status arrived.
    if (!accepted) std::fprintf(stderr, "xdnd-drop: the drop was %s\n", dropped ? "refused" : "never made");
    return accepted ? 0 : 1;
}
