#pragma once

#include <juce_core/juce_core.h>

/** One parameter knob of a module type as the inline effect cards show it. */
struct FxKnobSpec
{
    juce::String label;
    juce::String parameterId;
    juce::String unitSuffix;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    int decimals = 0;
    juce::String tooltip;
    bool toggle = false;
    bool choice = false;
    juce::StringArray choiceNames;
};

/** The knobs of a module type in display order; empty for a type without knobs. */
juce::Array<FxKnobSpec> buildFxKnobSpecs (const juce::String& moduleType);

/** The tooltip of the first editor parameter whose key or older key is the key (exact,
    case-sensitive), or the fallback when the key is empty or no knob has it. */
juce::String findParameterHelpText (const juce::String& key, const juce::String& fallback);

/** The text a card shows under a knob for the value. */
juce::String formatFxKnobValue (float value, const FxKnobSpec& spec);
