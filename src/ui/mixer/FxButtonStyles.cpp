/*
 * Sets the text and colours of two small effect buttons from the shared palette; no state is kept,
 * so a caller has to style the button again whenever the enabled flag or the routing changes.
 */
#include "ui/mixer/FxButtonStyles.h"

#include "ui/mixer/FxModuleCatalogue.h"

void styleFxEnableButton (juce::TextButton& button, bool enabled)
{
    // The cast picks JUCE's 0..255 overload, so 82 is about 32 percent opacity; a float would be
    // read as 0..1.
    const auto fill = enabled ? juce::Colour (FxColours::enabledGreen).withAlpha ((juce::uint8) 82)
                              : juce::Colour (FxColours::panelBackground).darker (0.15f);
    const auto text = juce::Colour (enabled ? FxColours::enabledGreen : FxColours::dimText);
    button.setButtonText (enabled ? "ON" : "BYP");
    button.setColour (juce::TextButton::buttonColourId, fill);
    // The on and off colours are the same, so the button's own toggle state does not change its
    // look.
    button.setColour (juce::TextButton::buttonOnColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
    button.setColour (juce::TextButton::textColourOnId, text);
}

void styleFxRoutingButton (juce::TextButton& button, int routing, float stereoDarkening, juce::Colour routedFill)
{
    button.setButtonText (getFxRoutingLabel (routing));
    // Only 0 counts as stereo here, so the routing should already be within 0..2, as readFxRouting
    // returns it.
    button.setColour (juce::TextButton::buttonColourId,
                      routing == 0 ? juce::Colour (FxColours::panelBackground).darker (stereoDarkening) : routedFill);
    button.setColour (juce::TextButton::textColourOffId,
                      juce::Colour (routing == 0 ? FxColours::secondaryText : FxColours::routingText));
}
