#pragma once

#include <juce_core/juce_core.h>

/** One action button offered under an agent reply. The last five fields travel in "params". */
struct AgentActionCard
{
    juce::String actionId;
    juce::String actionType { "generate" };
    juce::String label { "Generate This" };
    juce::String description;
    bool requiresConfirmation = false;
    bool undoable = true;
    juce::String prompt;
    juce::String negativePrompt;
    juce::String genre;
    int bpm = 0;
    int bars = 0;

    static AgentActionCard fromVar (const juce::var& value);
    juce::var toVar() const;
};
