#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one palette of the agent settings dialog, as ARGB values. */
namespace AgentSettingsColours
{
constexpr juce::uint32 background = 0xff1e1e1e;
constexpr juce::uint32 panel = 0xff252526;
constexpr juce::uint32 primaryButton = 0xff007acc;
constexpr juce::uint32 secondaryButton = 0xff2d2d30;
constexpr juce::uint32 text = 0xffe6e6ec;
constexpr juce::uint32 dimText = 0xffa6a6b2;
constexpr juce::uint32 outline = 0xff3f3f46;
constexpr juce::uint32 success = 0xff4caf50;
constexpr juce::uint32 warning = 0xffffc107;
constexpr juce::uint32 error = 0xfff44336;
constexpr juce::uint32 heading = 0xffe67e22;
constexpr juce::uint32 stemsHeading = 0xff00d4aa;
constexpr juce::uint32 placeholder = 0xbfa6a6b2;
} // namespace AgentSettingsColours

/** Placeholder in the dimmed colour, dark field, 12-point text; every editor of the dialog goes through it. */
void styleSettingsTextEditor (juce::TextEditor& editor, const juce::String& placeholder);
void styleSettingsButton (juce::TextButton& button, bool primary);
/** The rounded card behind provider rows, form frames and the providers page's cards. */
void paintSettingsCard (juce::Graphics& g, int width, int height);

/** A heading label of the providers page: bold 12.5 point in the given colour. */
void styleSettingsHeading (juce::Label& label, const juce::String& text, juce::uint32 colour);
/** A plain 11.5-point dimmed note. */
void styleSettingsNote (juce::Label& label, const juce::String& text);
