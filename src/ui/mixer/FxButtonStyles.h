#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The on/bypass button of a unit tile or card: "ON" in green, or "BYP" dimmed. */
void styleFxEnableButton (juce::TextButton& button, bool enabled);

/** The stereo routing button: "ST" on the darkened panel colour, "M" or "S" on the routed fill. */
void styleFxRoutingButton (juce::TextButton& button, int routing, float stereoDarkening, juce::Colour routedFill);
