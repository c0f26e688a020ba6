#include "ui/agentsettings/AgentSettingsLook.h"

#include "util/Json.h"

void styleSettingsTextEditor (juce::TextEditor& editor, const juce::String& placeholder)
{
    editor.setTextToShowWhenEmpty (placeholder, SettingsColours::dimmed.withAlpha ((juce::uint8) 0xbf));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff202021));
    editor.setColour (juce::TextEditor::textColourId, SettingsColours::text);
    editor.setColour (juce::TextEditor::outlineColourId, SettingsColours::outline);
    editor.setFont (juce::Font (12.0f));
    editor.applyFontToAllText (juce::Font (12.0f));
}

void styleSettingsButton (juce::TextButton& button, bool primary)
{
    button.setColour (juce::TextButton::buttonColourId,
                      primary ? SettingsColours::primaryButton : SettingsColours::secondaryButton);
    button.setColour (juce::TextButton::textColourOffId, SettingsColours::text);
}

void styleSettingsLabel (juce::Label& label, const juce::String& text, float points, bool bold, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (points, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
}

void paintSettingsCard (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (0xff2d2d2e));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (juce::Colour (0xb23f3f46));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 5.0f,
                            1.0f);
}

juce::String settingsJsonText (const juce::var& value)
{
    return util::toJson (value, true);
}

juce::var settingsObject (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    auto* object = new juce::DynamicObject();

    for (const auto& [key, value] : entries)
        object->setProperty (key, value);

    return juce::var (object);
}
