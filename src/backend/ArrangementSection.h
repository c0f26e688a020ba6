#pragma once

#include <juce_core/juce_core.h>

/** One section of a generated arrangement; bars are 1-based and the end is inclusive. */
struct ArrangementSection
{
    juce::String name;
    int startBar = 1;
    int endBar = 4;
    juce::String type;
};
