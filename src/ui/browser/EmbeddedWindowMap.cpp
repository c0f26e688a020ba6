// The framework's display connection and X calls are only declared with its X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/browser/EmbeddedWindowMap.h"

namespace EmbeddedWindowMap
{
void setMapped (unsigned long window, bool mapped)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || window == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();

    if (mapped)
        x->xMapWindow (display, (::Window) window);
    else
        x->xUnmapWindow (display, (::Window) window);

    x->xFlush (display);
}

bool isMapped (unsigned long window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr || window == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) window, &attributes) != 0
           && attributes.map_state != IsUnmapped;
}
} // namespace EmbeddedWindowMap
