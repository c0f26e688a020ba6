#pragma once

#include <juce_core/juce_core.h>

/** One DAW action the agent proposes. */
struct AgentAction
{
    juce::String actionId;
    juce::String toolName;   // trimmed and lower-case when read
    juce::String category;   // trimmed and lower-case when read
    juce::String target;
    juce::String summary;
    juce::var params;        // an object or array, else void

    /** "params" is always an object when written: the record's own when it holds one. */
    juce::var toVar() const;
};

/** A value that is not an object gives the default action. */
AgentAction parseAgentAction (const juce::var& value);
