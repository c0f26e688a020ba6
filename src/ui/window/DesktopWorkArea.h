#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The part of the display that windows may cover: its user area less the panels and docks the
    window manager keeps clear, as the manager's _NET_WORKAREA on the root window gives it for the
    current desktop. The framework gives the whole screen as the user area on this platform, so
    without a manager that says one (or when it lies off this display) this is the user area. */
juce::Rectangle<int> desktopWorkArea (const juce::Displays::Display& display);

/** The work area the manager gives in physical pixels, for the current desktop; empty when none
    is set. */
juce::Rectangle<int> windowManagerWorkArea();
