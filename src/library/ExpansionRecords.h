#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** One expansion pack of the backend's index, or a pack card of the catalogue. */
struct ExpansionManifest
{
    ExpansionManifest() = default;
    /** Reads one element of "expansions"; absent or wrongly typed values keep the defaults. */
    explicit ExpansionManifest (const juce::var& json);

    juce::String id, name, path, author, description;
    int instrumentCount = 0;
    juce::StringArray targetGenres;
    bool enabled = true;
    int priority = 100;
};

/** One instrument of an expansion, or a catalogue item shown as a row. */
struct ExpansionInstrument
{
    ExpansionInstrument() = default;
    /** Reads one element of an instrument list; without "display_name" the name shows without its
        leading "rnb" and "inst" words. */
    explicit ExpansionInstrument (const juce::var& json);

    juce::String id, displayName, name, path, expansion, category, subcategory, role;
    juce::StringArray tags;
    juce::String sourceType, pinnedRole;
    bool favorite = false;
    bool userEdited = false;
};

/** Removes leading "rnb" and "inst" words (each followed by ' ', '-' or '_'), ignoring case. */
juce::String stripLeadingTagWords (const juce::String& name);

/** The manifests of a "/expansion/list_response" text: its "expansions" array, else none. */
juce::Array<ExpansionManifest> parseExpansionList (const juce::String& jsonText);
/** The instruments of a "/expansion/instruments_response" text: a top-level array, else none. */
juce::Array<ExpansionInstrument> parseExpansionInstruments (const juce::String& jsonText);
} // namespace hxv
