#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The user area of the display that holds the top-level window of `component`, else the main
    display's user area, else 0, 0, 1280, 720. A null component counts as having no window. */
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
    window (or the window's own display when the reference is null). */
void centreToolWindow (juce::TopLevelWindow& window,
                       int wantedWidth,
                       int wantedHeight,
                       juce::Component* reference);
