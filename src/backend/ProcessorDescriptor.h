#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** One effect unit of an FX chain as the chain views hold it. */
struct ProcessorDescriptor
{
    juce::String id;
    juce::String type;
    juce::String displayName;
    bool enabled = true;
    std::map<juce::String, float> parameters;

    /** "parameters" are written in ascending order of name. */
    juce::var toVar() const;
};

using FxUnitSpec = ProcessorDescriptor;
