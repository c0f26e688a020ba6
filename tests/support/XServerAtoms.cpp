// A bare X server, as under xvfb-run, has no window manager to create the WM_* and _NET_WM_*
// atoms. JUCE looks those up without creating them and, outside a JUCE application (which
// installs a lenient X error handler), the first window then fails with BadAtom and ends the
// test process. Creating the atoms before any test opens a window avoids that. The connection
// stays open for the whole run: a bare server resets, forgetting its atoms, when its last
// client leaves.
//
// The lenient error handler itself is installed here too, as the application gets it from the
// framework: without it, a harmless late error (a query on a window another test has just
// destroyed) ends the whole test process.
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <initializer_list>

namespace
{
struct XServerAtoms
{
    XServerAtoms()
    {
        void* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;

        using OpenDisplay = Display* (*) (const char*);
        using InternAtom = Atom (*) (Display*, const char*, Bool);
        using SetErrorHandler = XErrorHandler (*) (XErrorHandler);
        auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (::dlsym (x11, "XInternAtom"));

        if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
            setErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

        if (openDisplay != nullptr && internAtom != nullptr)
        {
            if (auto* display = openDisplay (nullptr))
            {
                for (const char* name : { "WM_PROTOCOLS",
                                          "WM_TAKE_FOCUS",
                                          "WM_DELETE_WINDOW",
                                          "_NET_WM_PING",
                                          "WM_CHANGE_STATE",
                                          "WM_STATE",
                                          "_NET_WM_WINDOW_TYPE",
                                          "_NET_WM_STATE",
                                          "_NET_WM_STATE_HIDDEN",
                                          "_NET_WM_WINDOW_TYPE_NORMAL",
                                          "_MOTIF_WM_HINTS",
                                          "_NET_WM_ALLOWED_ACTIONS",
                                          "_NET_FRAME_EXTENTS" })
                    internAtom (display, name, False);
            }
        }
    }
};

const XServerAtoms createAtomsBeforeAnyWindow;
} // namespace
