#pragma once

#include <juce_graphics/juce_graphics.h>

/** One genre pack of the genre catalogue. Copyable value type. */
struct GenrePackInfo
{
    juce::String id;
    juce::String displayName;
    juce::String family;
    juce::String source{ "builtin" };
    juce::Colour colour{ 0xff808080 };
    int bpmMin = 60;
    int bpmMax = 180;
    int defaultBpm = 120;
    float swing = 0.0f;
    bool hihatRolls = false;
    bool halfTimeSnare = false;
    juce::String hihatDensity{ "8th" };
};
