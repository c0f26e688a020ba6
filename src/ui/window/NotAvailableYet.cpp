/*
 * Builds one tooltip wording and applies it to a button together with disabling it.
 */
#include "ui/window/NotAvailableYet.h"

namespace UI
{
juce::String notAvailableYetTooltip (const juce::String& what)
{
    return what + " - not available yet in this build";
}

void markNotAvailableYet (juce::Button& button, const juce::String& what)
{
    button.setEnabled (false);
    button.setTooltip (notAvailableYetTooltip (what));
}
} // namespace UI
