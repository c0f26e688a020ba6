#pragma once

#include <juce_core/juce_core.h>

/** One song section a chat card offers for highlighting; bars are 1-based and inclusive. */
struct ChatSongSection
{
    juce::String name;
    int startBar = 1;
    int endBar = 1;
    juce::String kind;   // carried unchanged, e.g. "chorus"
};
