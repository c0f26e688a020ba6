#pragma once

#include "ui/agentsettings/AgentSettingsStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The dialog's palette as colours, for the pages that colour their own status texts. */
namespace SettingsColours
{
const juce::Colour text { AgentSettingsColours::text };
const juce::Colour dimmed { AgentSettingsColours::dimText };
const juce::Colour success { AgentSettingsColours::success };
const juce::Colour warning { AgentSettingsColours::warning };
const juce::Colour error { AgentSettingsColours::error };
const juce::Colour sectionHeading { AgentSettingsColours::heading };
} // namespace SettingsColours

void styleSettingsLabel (juce::Label& label, const juce::String& text, float points, bool bold, juce::Colour colour);

/** Empties an editor and its undo history. Unlike TextEditor::clear it also empties the editor's value at
    once, so a change notification still pending from an earlier setText cannot bring the old text back. */
void clearSettingsEditor (juce::TextEditor& editor);

/** A var as single-line JSON text, as every settings message is written. */
juce::String settingsJsonText (const juce::var& value);

/** An object with the given keys in order. */
juce::var settingsObject (std::initializer_list<std::pair<const char*, juce::var>> entries);
