#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace hxv
{
/** The words of a name, lower-cased: any character that is not a letter or digit separates words,
    and an upper-case letter right after a lower-case one starts a new word ("MTPowerDrumKit" gives
    mtpower, drum, kit; "808Bass" stays one word). Letters beyond ASCII follow the C library's
    character classes, so start-up selects a UTF-8 character locale. Pure; any thread. */
juce::StringArray splitNameWords (const juce::String& text);

/** The word is the keyword, or the keyword followed only by decimal digits ("kick808"). */
bool wordMatchesKeyword (const juce::String& word, const juce::String& keyword);
bool anyWordMatches (const juce::StringArray& words, std::initializer_list<const char*> keywords);
/** Some keyword occurs anywhere inside some word. */
bool anyWordContains (const juce::StringArray& words, std::initializer_list<const char*> keywords);
/** Some word is exactly the keyword. */
bool hasExactWord (const juce::StringArray& words, const char* keyword);

/** Appends the trimmed, lower-cased text unless it is empty or already a tag. */
void addTag (juce::StringArray& tags, const juce::String& text);

/** A display name from a file or folder name: leading "inst", "rnb", "mpc", "exp" and short
    number prefixes stripped, "_" and "-" turned into blanks, each word capitalised and known
    abbreviations ("EP", "808", ...) upper-cased. */
juce::String cleanDisplayName (const juce::String& name);

/** One of the ten family names for the usual spellings; any other text comes back as it was given
    with its first character upper-cased. */
juce::String normaliseFamilyName (const juce::String& text);

/** "Drums", "Bass", "Keys", "Lead", "Pad", "Strings", "Brass", "Guitar", "FX", "Unknown". */
const juce::StringArray& getFamilyNames();
} // namespace hxv
