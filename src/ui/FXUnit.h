#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** One unit of an effect chain as the editors hold it; chains travel between editors as arrays
    of these and to the engine as JSON. */
struct FXUnit
{
    juce::String id;
    juce::String type; // always lower case
    juce::String displayName;
    bool enabled = true;
    std::map<juce::String, float> parameters; // sorted by name

    /** The object with "id" (when set), "type", "display_name", "enabled" and "parameters". */
    juce::var toVar() const;
};

/** Reads one unit object; never fails: anything but an object gives the defaults. A missing or
    empty "id" gets a new random one. */
FXUnit parseProcessorDescriptor (const juce::var& value);

/** Each element of a JSON array text, in order; an empty chain for anything else. */
juce::Array<FXUnit> parseFxChain (const juce::String& jsonText);

/** 32 lower-case hexadecimal digits of a fresh random UUID. */
juce::String makeFxUnitId();

juce::var chainToVar (const juce::Array<FXUnit>& chain);
