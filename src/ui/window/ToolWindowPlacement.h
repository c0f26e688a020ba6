#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The work area (less the desktop's panels) of the display that holds the top-level window of
    `component`, else the main display's work area, else 0, 0, 1280, 720. A null component counts as having no window. */
juce::Rectangle<int> displayUserAreaFor (const juce::Component* component);

/** Where a tool window of the wanted size goes in `area`: clamped to 280..usable width and
    180..usable height, centred on `referenceBounds` (or on the usable area when those are empty)
    and kept inside the usable area, whose margins are wider for a native title bar. */
juce::Rectangle<int> toolWindowBounds (juce::Rectangle<int> area,
                                       juce::Rectangle<int> referenceBounds,
                                       int wantedWidth,
                                       int wantedHeight,
                                       bool nativeTitleBar);

/** Sizes every floating tool window and dialog and centres it over the reference component's
    window (or the window's own display when the reference is null), and keeps it there once a
    window manager shows it. */
void centreToolWindow (juce::TopLevelWindow& window,
                       int wantedWidth,
                       int wantedHeight,
                       juce::Component* reference);

/** Where a window at `current` goes to stay in `area`: inside the area less its margins (42 at
    the top and 16 elsewhere with a native title bar, else 14), at least 280 by 180 and at most
    the room (never below 320 by 220), its top-left corner always inside the room. */
juce::Rectangle<int> boundsKeptOnScreen (juce::Rectangle<int> area, juce::Rectangle<int> current, bool nativeTitleBar);

/** Brings a window shown before back onto the display of `owner` (or its own), where a window
    manager then shows it; one never shown (no size yet) is centred at 600 by 480 over the owner
    instead. */
void keepToolWindowOnScreen (juce::DocumentWindow& window, juce::Component* owner);
