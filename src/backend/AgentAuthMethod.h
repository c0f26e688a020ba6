#pragma once

#include <juce_core/juce_core.h>

/** One way to sign in to an agent provider. */
struct AgentAuthMethod
{
    juce::String id;
    juce::String name;
    juce::String description;
    juce::String kind;
    juce::String command;
    juce::StringArray args;

    static AgentAuthMethod fromVar (const juce::var& value);
};
