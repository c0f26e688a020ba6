#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The tooltip of a control whose flow this build does not have yet. */
juce::String notAvailableYetTooltip (const juce::String& what);

/** Disables the button and says why in its tooltip, so a click never silently does nothing. */
void markNotAvailableYet (juce::Button& button, const juce::String& what);
} // namespace UI
