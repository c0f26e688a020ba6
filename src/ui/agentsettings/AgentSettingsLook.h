#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The colours every page of the agent settings dialog shares. */
namespace SettingsColours
{
const juce::Colour background { 0xff1e1e1e };
const juce::Colour panel { 0xff252526 };
const juce::Colour primaryButton { 0xff007acc };
const juce::Colour secondaryButton { 0xff2d2d30 };
const juce::Colour text { 0xffe6e6ec };
const juce::Colour dimmed { 0xffa6a6b2 };
const juce::Colour outline { 0xff3f3f46 };
const juce::Colour success { 0xff4caf50 };
const juce::Colour warning { 0xffffc107 };
const juce::Colour error { 0xfff44336 };
const juce::Colour sectionHeading { 0xffe67e22 };
const juce::Colour stemsHeading { 0xff00d4aa };
const juce::Colour blue { 0xff2196f3 };
} // namespace SettingsColours

void styleSettingsTextEditor (juce::TextEditor& editor, const juce::String& placeholder);
void styleSettingsButton (juce::TextButton& button, bool primary);
void styleSettingsLabel (juce::Label& label, const juce::String& text, float points, bool bold, juce::Colour colour);

/** The rounded card behind each section of the providers page. */
void paintSettingsCard (juce::Graphics& g, int width, int height);

/** A var as single-line JSON text, as every settings update is sent. */
juce::String settingsJsonText (const juce::var& value);

/** An object with the given keys in order. */
juce::var settingsObject (std::initializer_list<std::pair<const char*, juce::var>> entries);
