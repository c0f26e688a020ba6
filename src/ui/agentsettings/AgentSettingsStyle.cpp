/*
 * Applies the dialog's palette and font sizes to JUCE widgets that the caller owns, and draws the
 * card background. Each function sets properties on the object it is given and keeps no state, so
 * calling one again just overwrites the earlier look, placeholder or text.
 */
#include "ui/agentsettings/AgentSettingsStyle.h"

void styleSettingsTextEditor (juce::TextEditor& editor, const juce::String& placeholder)
{
    editor.setTextToShowWhenEmpty (placeholder, juce::Colour (AgentSettingsColours::placeholder));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (AgentSettingsColours::panel).darker (0.15f));
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (AgentSettingsColours::text));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (AgentSettingsColours::outline));
    editor.setFont (juce::Font (12.0f));
    // setFont covers only text inserted later; this call also restyles text the editor already
    // holds.
    editor.applyFontToAllText (juce::Font (12.0f));
}

void styleSettingsButton (juce::TextButton& button, bool primary)
{
    button.setColour (juce::TextButton::buttonColourId,
                      juce::Colour (primary ? AgentSettingsColours::primaryButton : AgentSettingsColours::secondaryButton));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (AgentSettingsColours::text));
}

void paintSettingsCard (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (AgentSettingsColours::panel).brighter (0.04f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (juce::Colour (AgentSettingsColours::outline).withAlpha ((juce::uint8) 0xb2));
    // A one-pixel stroke is centred on its path, so the half-pixel inset keeps it inside the
    // component: at width 100 the path runs from 0.5 to 99.5. The clamp stops a zero size from
    // turning negative.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 5.0f, 1.0f);
}

void styleSettingsHeading (juce::Label& label, const juce::String& text, juce::uint32 colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, juce::Colour (colour));
}

void styleSettingsNote (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (11.5f));
    label.setColour (juce::Label::textColourId, juce::Colour (AgentSettingsColours::dimText));
}
