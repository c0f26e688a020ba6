#pragma once

#include <juce_core/juce_core.h>

/** One tool call reported while an agent turn runs. */
struct AgentToolActivity
{
    juce::String toolCallId;
    juce::String title;
    juce::String name;
    juce::String kind { "tool" };
    juce::String status { "completed" };
    juce::String summary;
    int elapsedMs = 0;

    /** A non-object gives the defaults; an empty title falls back to the name, then "Tool". */
    static AgentToolActivity fromVar (const juce::var& value);
    juce::var toVar() const;
};
