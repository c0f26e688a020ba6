/*
 * Finds a window of another process on the X display and sends it close requests, clicks and key
 * presses. The X functions are pointers that start as null and are looked up by name at run time.
 * A successful waitForWindow stores the window id that the other operations use; without one they
 * return false or no bounds. The close request is addressed to the window itself, whereas clicks
 * and keys are injected through XTest like real input, so they go wherever the pointer and the
 * focus are at that moment.
 */
#include "app/AppWindowRemote.h"

#include "support/XlibConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace testsupport
{
// Loaded at run time like the framework does, so the tests need no X link libraries.
struct AppWindowRemote::Library : XlibConnection
{
    // Each signature has to match the C function whose name the constructor pairs with it. The
    // compiler cannot check this, as the lookup goes by string.
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    Status (*queryTree) (Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*getWindowProperty) (Display*,
                              Window,
                              Atom,
                              long,
                              long,
                              Bool,
                              Atom,
                              Atom*,
                              int*,
                              unsigned long*,
                              unsigned long*,
                              unsigned char**) = nullptr;
    int (*freeMemory) (void*) = nullptr;
    Status (*sendEvent) (Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush) (Display*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    KeyCode (*keysymToKeycode) (Display*, KeySym) = nullptr;
    int (*raiseWindow) (Display*, Window) = nullptr;
    int (*warpPointer) (Display*, Window, Window, int, int, unsigned int, unsigned int, int, int) = nullptr;
    int (*fakeKeyEvent) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fakeButtonEvent) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*getInputFocus) (Display*, Window*, int*) = nullptr;
    XErrorHandler (*setErrorHandler) (XErrorHandler) = nullptr;
    Status (*getAttributes) (Display*, Window, XWindowAttributes*) = nullptr;
    Bool (*translate) (Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;

    // A window that went away between finding it and using it is an ordinary outcome here, not
    // a reason for Xlib to end the test process.
    static int ignoreErrors (Display*, XErrorEvent*) { return 0; }

    Library()
    {
        // The qualification is needed because this struct's own find, which searches for a window,
        // hides the inherited one.
        XlibConnection::find (internAtom, "XInternAtom");
        XlibConnection::find (queryTree, "XQueryTree");
        XlibConnection::find (getWindowProperty, "XGetWindowProperty");
        XlibConnection::find (freeMemory, "XFree");
        XlibConnection::find (sendEvent, "XSendEvent");
        XlibConnection::find (flush, "XFlush");
        XlibConnection::find (sync, "XSync");
        XlibConnection::find (keysymToKeycode, "XKeysymToKeycode");
        XlibConnection::find (raiseWindow, "XRaiseWindow");
        XlibConnection::find (warpPointer, "XWarpPointer");
        // The XTest functions live in a library separate from Xlib, so these two use a lookup of
        // their own.
        findTest (fakeKeyEvent, "XTestFakeKeyEvent");
        findTest (fakeButtonEvent, "XTestFakeButtonEvent");
        XlibConnection::find (getInputFocus, "XGetInputFocus");
        XlibConnection::find (setErrorHandler, "XSetErrorHandler");
        XlibConnection::find (getAttributes, "XGetWindowAttributes");
        XlibConnection::find (translate, "XTranslateCoordinates");

        open (true);

        // The handler is process-wide: from here on it also receives the protocol errors of other
        // X connections in this process.
        if (display != nullptr && setErrorHandler != nullptr)
            setErrorHandler (ignoreErrors);
    }

    // Reads the process id that a program has put on its own window. Returns -1 when the property
    // is missing or is not a single 32-bit number, and no real process id equals that.
    long windowPid (Window w) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;

        if (getWindowProperty (display,
                               w,
                               internAtom (display, "_NET_WM_PID", False),
                               0,
                               1,
                               False,
                               XA_CARDINAL,
                               &type,
                               &format,
                               &count,
                               &after,
                               &data)
                == Success
            && data != nullptr)
        {
            // Xlib returns format-32 data as an array of longs, which take 8 bytes on 64-bit
            // Linux, so the value is read as unsigned long and not as a 32-bit integer.
            if (count == 1 && format == 32)
                pid = (long) *reinterpret_cast<unsigned long*> (data);

            // Xlib allocated the buffer, so it is released whenever there is one, even if its
            // content was not usable.
            freeMemory (data);
        }

        return pid;
    }

    // Returns the title, or an empty string when there is none or it is not byte data. The length
    // of 256 counts 32-bit units, so at most 1024 bytes are read; a longer title comes back cut
    // and will not equal the one searched for.
    juce::String windowName (Window w) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        juce::String result;

        // The framework writes the title as UTF8_STRING, which XFetchName does not return.
        if (getWindowProperty (display,
                               w,
                               XA_WM_NAME,
                               0,
                               256,
                               False,
                               AnyPropertyType,
                               &type,
                               &format,
                               &count,
                               &after,
                               &data)
                == Success
            && data != nullptr)
        {
            // With format 8 the count is a number of bytes, which is what fromUTF8 expects.
            if (format == 8)
                result = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);

            freeMemory (data);
        }

        return result;
    }

    // Depth 3 covers the root's children, their children and one level below that.
    Window find (int pid, const juce::String& title) const { return findBelow (DefaultRootWindow (display), pid, title, 3); }

    /** A window manager puts each top-level window into a frame of its own, so the window may sit
        a level or two below the root. */
    Window findBelow (Window parentWindow, int pid, const juce::String& title, int depth) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        // The depth is tested first, so at 0 no query is sent and there is no list to free.
        if (depth <= 0 || queryTree (display, parentWindow, &root, &parent, &children, &count) == 0)
            return 0;

        // All windows of this level are tested before any subtree, so a match here wins over a
        // deeper one.
        for (unsigned int i = 0; i < count && found == 0; ++i)
            if (windowPid (children[i]) == pid && windowName (children[i]) == title)
                found = children[i];

        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findBelow (children[i], pid, title, depth - 1);

        // The list is freed only now because the recursion above still reads from it. It is null
        // for a window without children.
        if (children != nullptr)
            freeMemory (children);

        return found;
    }
};

AppWindowRemote::AppWindowRemote()
    : x (std::make_unique<Library>())
{
}

// Defined here because the unique_ptr needs the complete Library type to delete it, and the header
// only declares that type.
AppWindowRemote::~AppWindowRemote() = default;

bool AppWindowRemote::isAvailable() const noexcept
{
    return x->display != nullptr && x->queryTree != nullptr && x->sendEvent != nullptr;
}

// Searches every 50 ms until the deadline. Each pass overwrites the stored id, so one that finds
// nothing sets it back to 0 and drops a window found earlier. With a timeout of 0 no search is
// made.
bool AppWindowRemote::waitForWindow (int pid, const juce::String& title, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (isAvailable() && juce::Time::getMillisecondCounter() < end)
    {
        window = x->find (pid, title);

        if (window != 0)
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}

// The checks run left to right, so both function pointers are tested before use and the map state
// is read only after the attributes have been filled. IsViewable also requires the ancestors to be
// mapped, so a window inside a hidden frame gives no bounds.
std::optional<juce::Rectangle<int>> AppWindowRemote::windowBounds() const
{
    XWindowAttributes attributes {};
    int rootX = 0, rootY = 0;
    Window child = 0;

    // Inside a manager's frame the window's own place is the frame's; the root's is what a user sees.
    if (window == 0 || x->getAttributes == nullptr || x->translate == nullptr
        || x->getAttributes (x->display, window, &attributes) == 0 || attributes.map_state != IsViewable
        || ! x->translate (x->display, window, DefaultRootWindow (x->display), 0, 0, &rootX, &rootY, &child))
        return std::nullopt;

    // The position is the window's own (0, 0) translated to the root: at (4, 24) within a
    // borderless frame at (100, 100) it gives (104, 124).
    return juce::Rectangle<int> (rootX, rootY, attributes.width, attributes.height);
}

bool AppWindowRemote::sendCloseRequest()
{
    if (window == 0)
        return false;

    // This message asks the program to close the window itself. The program decides what to do
    // with it, so true means that the request was sent, not that the window has gone.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x->internAtom (x->display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x->internAtom (x->display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    // With an empty event mask the server delivers the event to the client that created the
    // window. The flush is needed because Xlib buffers requests and nothing here waits for a
    // reply.
    const bool sent = x->sendEvent (x->display, window, False, NoEventMask, &event) != 0;
    x->flush (x->display);
    return sent;
}

bool AppWindowRemote::clickInWindow (int localX, int localY)
{
    if (window == 0 || x->fakeButtonEvent == nullptr)
        return false;

    x->raiseWindow (x->display, window);
    // With no source window the pointer moves unconditionally, and the coordinates count from the
    // target window's top left corner.
    x->warpPointer (x->display, 0, window, 0, 0, 0, 0, localX, localY);
    // Waits until the server has handled the raise and the move, so the pause below starts with
    // the pointer in place.
    x->sync (x->display, False);
    // A hand rests on the place a moment before it presses.
    juce::Thread::sleep (300);
    x->fakeButtonEvent (x->display, 1, True, 0);
    // The last argument is a delay in milliseconds, so the button stays down for about 100 ms
    // before its release.
    x->fakeButtonEvent (x->display, 1, False, 100);
    x->flush (x->display);
    return true;
}

bool AppWindowRemote::sendControlKey (char letter)
{
    if (window == 0 || x->fakeKeyEvent == nullptr || x->fakeButtonEvent == nullptr)
        return false;

    // A user clicks into the window first (on the transport's scope line, which does nothing);
    // the focus is whatever that click gets from the display and its window manager.
    x->raiseWindow (x->display, window);
    x->warpPointer (x->display, 0, window, 0, 0, 0, 0, 40, 40);
    x->sync (x->display, False);
    juce::Thread::sleep (200);
    x->fakeButtonEvent (x->display, 1, True, 0);
    x->fakeButtonEvent (x->display, 1, False, 0);
    x->sync (x->display, False);

    // The click's focus arrives on the display's time (a window manager's on a loaded machine, later).
    for (int waited = 0; waited < 5000 && x->getInputFocus != nullptr; waited += 50)
    {
        Window focused = 0;
        int revert = 0;
        x->getInputFocus (x->display, &focused, &revert);

        // PointerRoot means that keys go to the window under the pointer, and the pointer was
        // moved into this window above. If neither case arrives within 100 steps of 50 ms, the
        // keys are sent anyway, so true does not prove that the window got them.
        if (focused == window || focused == PointerRoot)
            break;

        juce::Thread::sleep (50);
    }

    juce::Thread::sleep (200);

    const auto control = x->keysymToKeycode (x->display, XK_Control_L);
    // XTest takes keycodes, not characters. Latin letters have keysyms equal to their character
    // codes, 's' being 0x73 in both, so the cast is enough.
    const auto key = x->keysymToKeycode (x->display, (KeySym) letter);

    // Control goes down first and comes up last, so the letter's press and release both happen
    // while it is held.
    x->fakeKeyEvent (x->display, control, True, 0);
    x->fakeKeyEvent (x->display, key, True, 0);
    x->fakeKeyEvent (x->display, key, False, 0);
    x->fakeKeyEvent (x->display, control, False, 0);
    x->flush (x->display);
    return true;
}
} // namespace testsupport
