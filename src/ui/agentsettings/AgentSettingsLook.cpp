#include "ui/agentsettings/AgentSettingsLook.h"

#include "agent/AgentSettingsLink.h"

void styleSettingsLabel (juce::Label& label, const juce::String& text, float points, bool bold, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (points, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
}

void clearSettingsEditor (juce::TextEditor& editor)
{
    editor.setText ({}, false);
}

juce::String settingsJsonText (const juce::var& value)
{
    return AgentSettingsLink::toSingleLineJson (value);
}

juce::var settingsObject (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    auto* object = new juce::DynamicObject();

    for (const auto& [key, value] : entries)
        object->setProperty (key, value);

    return juce::var (object);
}
