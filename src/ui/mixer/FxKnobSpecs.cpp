/*
 * Copies the parameter panel's specs into the knob records of the inline cards and formats the
 * value shown under such a knob, differing from the panel only in its shorter kilohertz text.
 */
#include "ui/mixer/FxKnobSpecs.h"

#include "ui/mixer/FxModuleCatalogue.h"

juce::Array<FxKnobSpec> buildFxKnobSpecs (const juce::String& moduleType)
{
    juce::Array<FxKnobSpec> knobs;

    // A type without a set of its own yields the filter's knobs, because getFxParameterSpecs falls
    // back to them.
    for (const auto& spec : getFxParameterSpecs (moduleType))
    {
        FxKnobSpec knob;
        knob.label = spec.label;
        knob.parameterId = spec.parameterId;
        knob.unitSuffix = spec.unitSuffix;
        knob.minimum = spec.minimum;
        knob.maximum = spec.maximum;
        knob.defaultValue = spec.defaultValue;
        knob.decimals = spec.decimals;
        knob.tooltip = spec.helpText;
        // The kind becomes two flags; a plain knob has neither.
        knob.toggle = spec.kind == FxParameterSpec::toggle;
        knob.choice = spec.kind == FxParameterSpec::choice;
        knob.choiceNames = spec.choiceNames;
        knobs.add (knob);
    }

    return knobs;
}

juce::String formatFxKnobValue (float value, const FxKnobSpec& spec)
{
    // The cards are narrow: kilohertz read "1.2k" there.
    if (!spec.toggle && !spec.choice && spec.unitSuffix == " Hz" && value >= 1000.0f
        && !(spec.parameterId == "xover_hz" && value < 40.0f))
        return juce::String (value / 1000.0f, 1) + "k";

    // Folds the flags back into the panel's kind, with toggle winning over choice, so that both
    // views share one set of text rules.
    const int kind = spec.toggle ? FxParameterSpec::toggle : (spec.choice ? FxParameterSpec::choice : FxParameterSpec::knob);
    return formatFxValueText (value, spec.parameterId, spec.unitSuffix, spec.decimals, kind, spec.choiceNames);
}
