#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The question and message boxes of the studio files panel. Each is an asynchronous AlertWindow
    that deletes itself when dismissed and keeps its message in its "message" property, where the
    window alone gives no way to read it back. */
namespace StudioFileAlerts
{
/** Two buttons: the first answers 1 (Return), the second 0 (Escape). */
void ask (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
          const juce::String& firstButton, const juce::String& secondButton, juce::Component* associated,
          std::function<void (int)> answered);

/** One "OK" button. */
void tell (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
} // namespace StudioFileAlerts
