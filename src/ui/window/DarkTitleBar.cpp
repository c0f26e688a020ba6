#include "ui/window/DarkTitleBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

void applyDarkTitleBar (juce::Component& component)
{
    auto* peer = component.isOnDesktop()
                     ? component.getPeer()
                     : (component.getParentComponent() != nullptr ? component.getParentComponent()->getPeer()
                                                                  : nullptr);
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

    // X11 has no caption colour request; the window manager's own decoration stays.
}
