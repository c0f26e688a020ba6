/*
 * Asks the X server once whether the root window carries the property a window manager sets there,
 * over a connection opened and closed for that one question, and answers later calls from the kept
 * result.
 */
#include "support/WindowManagerFocus.h"

#include <X11/Xlib.h>

namespace testsupport
{
bool displayHasWindowManager()
{
    static const bool has = []
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
        // A missing property still returns Success, with a count of 0, so the count decides.
        const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, AnyPropertyType,
                                               &type, &format, &count, &after, &data)
                               == Success
                           && count == 1;

        if (data != nullptr)
            XFree (data);

        XCloseDisplay (display);
        return found;
    }();

    return has;
}
} // namespace testsupport
