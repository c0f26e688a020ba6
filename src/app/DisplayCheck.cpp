// The framework's display connection is only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DisplayCheck.h"

#include <cstdlib>

namespace app
{
bool hasDisplay()
{
#if JUCE_LINUX
    // A connection of its own, opened and closed: the framework's is made later, with the window,
    // and making it this early holds up the backend's start.
    auto* x = juce::X11Symbols::getInstance();

    if (x == nullptr || ! x->loadAllSymbols() || ! x->xInitThreads())
        return false;

    // The name the framework itself falls back to.
    const auto* name = std::getenv ("DISPLAY");
    auto* display = x->xOpenDisplay (name != nullptr && *name != 0 ? name : ":0.0");

    if (display == nullptr)
        return false;

    x->xCloseDisplay (display);
    return true;
#else
    return true;
#endif
}
} // namespace app
