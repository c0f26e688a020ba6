/*
 * Builds the 1100 by 700 window when JUCE starts the application and destroys it again in
 * shutdown.
 */
#include "app/OrvaneApplication.h"

void OrvaneApplication::initialise (const juce::String&)
{
    window = std::make_unique<juce::DocumentWindow> ("Orvane", juce::Colours::black, juce::DocumentWindow::allButtons);
    window->setSize (1100, 700);
    window->setVisible (true);
}

void OrvaneApplication::shutdown()
{
    window.reset();
}
