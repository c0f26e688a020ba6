#include "ui/window/DisplayFocus.h"

#include <X11/Xlib.h>

namespace UI
{
void askDisplayForFocus (juce::ComponentPeer& peer)
{
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    if (window == 0)
        return;
    if (auto* display = XOpenDisplay (nullptr))
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XFlush (display);
        XCloseDisplay (display);
    }
}
} // namespace UI
