#pragma once

#include <juce_core/juce_core.h>

namespace Project
{
/** Splits "base_take_n" (case of "_take_" ignored, n of 1 or more). base and takeNumber are
    written only on success. */
bool parseTakeName (const juce::String& name, juce::String& base, int& takeNumber);

/** The comparison key of a name: cut before a ':', '[' or '(' that is not the first character,
    trimmed and lower-cased. */
juce::String takeNameKey (const juce::String& name);

/** The instrument role a name key stands for ("drums", "bass", "keys", "lead", "pad"), else the key. */
juce::String takeRoleWord (const juce::String& key);

/** The name without every "[...]" part (nesting counted), trimmed. */
juce::String stripBracketedText (const juce::String& name);
} // namespace Project
