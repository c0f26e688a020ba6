/*
 * Declares the JUCE application object that owns the single window, which initialise creates and
 * shutdown releases, so the pointer is null outside that span.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OrvaneApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Orvane"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
