#pragma once

#include <juce_graphics/juce_graphics.h>

/** One genre pack of the genre catalogue: the built-in ones and those of the backend's genres
    reply. Copyable value type. */
struct GenrePackInfo
{
    juce::String id;
    juce::String displayName;
    juce::String family;
    juce::String source{ "builtin" };
    juce::Colour colour{ 0x00000000 };
    int bpmMin = 60;
    int bpmMax = 180;
    int defaultBpm = 120;
    float swing = 0.0f;
    bool hihatRolls = false;
    bool halfTimeSnare = false;
    juce::String hihatDensity{ "8th" };
    juce::StringArray instruments;
    juce::StringArray forbidden;

    // Carried with the record for the backend's later use; nothing reads or fills them yet.
    juce::StringArray extraListA, extraListB;
    float extraValueA = 0.5f, extraValueB = 0.5f, extraValueC = 0.5f;
    juce::String extraText{ "clean" };
};

/** Reads one pack of a genres reply. `defaultId` wins over the object's "id"; a pack that ends up
    without an id comes back with an empty one, which callers skip. */
GenrePackInfo parseGenrePack (const juce::String& defaultId, const juce::var& packJson);

/** "#rrggbb" (opaque) or "#aarrggbb"; any other text gives `fallback`. */
juce::Colour parseGenreColour (const juce::String& text, juce::Colour fallback);

/** The colour of a pack whose own colour is missing, chosen by its family. */
juce::Colour defaultGenreFamilyColour (const juce::String& family);
