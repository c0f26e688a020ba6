#pragma once

#include <juce_core/juce_core.h>

/** One card of the progress overlay's sponsor feed. Copyable value type. */
struct SponsorCard
{
    juce::String id;
    juce::String title;
    juce::String body;
    juce::String url;
    juce::String disclosureLabel{ "Sponsored" };
};
