#pragma once

// Include from source files only: Xlib's macros clash with the framework's and the test framework's
// names.
#include <dlfcn.h>
#include <type_traits>

#include <X11/Xlib.h>

namespace testsupport
{
/** libX11 loaded at run time (the tests do not link it) and a display connection of the caller's
    own, opened once every call the caller needs was found. */
struct XlibConnection
{
    XlibConnection()
    {
        x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        find (openDisplay, "XOpenDisplay");
        find (closeDisplay, "XCloseDisplay");
    }

    ~XlibConnection()
    {
        if (display != nullptr)
            closeDisplay (display);

        if (xtest != nullptr)
            ::dlclose (xtest);

        if (x11 != nullptr)
            ::dlclose (x11);
    }

    XlibConnection (const XlibConnection&) = delete;
    XlibConnection& operator= (const XlibConnection&) = delete;

    /** Looks the call up by name; false when it is missing. */
    template <typename Function>
    bool find (Function& function, const char* name)
    {
        function = x11 == nullptr ? nullptr : reinterpret_cast<Function> (::dlsym (x11, name));
        return function != nullptr;
    }

    /** Looks the call up in libXtst, which synthesises input; false when it is missing. */
    template <typename Function>
    bool findTest (Function& function, const char* name)
    {
        if (xtest == nullptr)
            xtest = ::dlopen ("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);

        function = xtest == nullptr ? nullptr : reinterpret_cast<Function> (::dlsym (xtest, name));
        return function != nullptr;
    }

    void open (bool callsFound)
    {
        if (callsFound && openDisplay != nullptr && closeDisplay != nullptr)
            display = openDisplay (nullptr);
    }

    void* x11 = nullptr;
    void* xtest = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
};
} // namespace testsupport
