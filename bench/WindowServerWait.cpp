// The framework's X11 window system is reached through its own opt-in switch; kept in a file of
// its own so that the X headers' macros meet no other code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "WindowServerWait.h"

#include <chrono>
#include <thread>

namespace bench
{
void waitForServerToTakeLastFrame (juce::ComponentPeer& peer)
{
    auto* system = juce::XWindowSystem::getInstance();
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());

    for (int i = 0; i < 5000; ++i)
    {
        system->processPendingPaintsForWindow (window);

        if (system->getNumPaintsPendingForWindow (window) == 0)
            return;

        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}
} // namespace bench
