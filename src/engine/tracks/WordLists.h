#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace hxv::wordlists
{
// The track name and role rules are tables of plain ASCII words.
using Words = std::initializer_list<const char*>;

inline bool containsAny (const juce::String& text, Words words)
{
    for (auto* word : words)
        if (text.contains (word))
            return true;

    return false;
}

inline bool equalsAny (const juce::String& text, Words words)
{
    for (auto* word : words)
        if (text == word)
            return true;

    return false;
}

inline bool hasAnyToken (const juce::StringArray& tokens, Words words)
{
    for (auto* word : words)
        if (tokens.contains (word))
            return true;

    return false;
}
} // namespace hxv::wordlists
