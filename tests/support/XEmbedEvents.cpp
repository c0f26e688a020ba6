#include "support/XEmbedEvents.h"

// Xlib stays in this file: its macros clash with the framework's and the test framework's names.
#include <X11/Xlib.h>

namespace juce
{
class ComponentPeer;
// The framework's X event loop hands every event to its embeddings through this.
bool juce_handleXEmbedEvent (ComponentPeer*, void*);
} // namespace juce

namespace testsupport
{
bool deliverEmbeddedWindowResize (unsigned long window)
{
    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = event.xconfigure.window = (Window) window;
    event.xconfigure.width = event.xconfigure.height = 1;
    return juce::juce_handleXEmbedEvent (nullptr, &event);
}
} // namespace testsupport
