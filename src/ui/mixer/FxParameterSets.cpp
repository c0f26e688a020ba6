/*
 * Converts the shared effect descriptions into the parameter specs of the editors and looks up
 * tooltips by parameter key. The specs are built for all editor types at once and then kept in a
 * map by type id, while tooltips are composed anew from the descriptions on each lookup. Both
 * paths leave out types outside the editors and parameters not on the panel.
 */
#include "ui/mixer/FxKnobSpecs.h"
#include "ui/mixer/FxModuleCatalogue.h"

#include "dsp/FxUnitDescriptions.h"

#include <map>

namespace
{
juce::String tooltipOf (const hxv::FxParameterDescription& parameter)
{
    const auto range = hxv::describeFxParameterRange (parameter);
    juce::String text (parameter.help);

    if (range.isEmpty())
        return text;

    // The closing full stop moves behind the range: "Amount." with the range "0 to 1" becomes
    // "Amount (0 to 1).".
    return text.trimCharactersAtEnd (".") + " (" + range + ").";
}

FxParameterSpec specOf (const hxv::FxParameterDescription& parameter)
{
    FxParameterSpec spec;
    // JUCE's plain char constructor expects ASCII, so a label with other characters needs the
    // explicit UTF-8 conversion.
    spec.label = juce::String::fromUTF8 (parameter.label);
    spec.parameterId = parameter.id;
    spec.unitSuffix = parameter.unit;
    spec.minimum = parameter.minimum;
    spec.maximum = parameter.maximum;
    spec.defaultValue = parameter.defaultValue;
    spec.decimals = parameter.decimals;
    spec.helpText = tooltipOf (parameter);
    // A bare cast, so the description's kinds have to keep the numbers of FxParameterSpec::Kind.
    spec.kind = (int) parameter.kind;

    for (auto* name : parameter.choiceNames)
        spec.choiceNames.add (name);

    return spec;
}

std::map<juce::String, std::vector<FxParameterSpec>> buildSets()
{
    std::map<juce::String, std::vector<FxParameterSpec>> sets;

    for (const auto& type : hxv::getFxUnitDescriptions())
    {
        if (! type.inEditors())
            continue;

        // The entry is created before any parameter is tested, so a type with nothing on the panel
        // gets an empty set and not the filter's.
        auto& set = sets[type.id];

        for (const auto& parameter : type.parameters)
            if (parameter.onPanel())
                set.push_back (specOf (parameter));
    }

    return sets;
}
} // namespace

const std::vector<FxParameterSpec>& getFxParameterSpecs (const juce::String& type)
{
    // Built once on the first call and never changed, so the returned references stay valid until
    // the program shuts down. The fallback needs "filter" among the editor types, as at() throws
    // otherwise.
    static const auto sets = buildSets();
    const auto it = sets.find (normaliseFxModuleType (type));
    return it != sets.end() ? it->second : sets.at ("filter");
}

juce::String findParameterHelpText (const juce::String& key, const juce::String& fallback)
{
    if (key.isEmpty())
        return fallback;

    // When several types share a key, the first in list order decides; a match that is not on the
    // panel does not end the search.
    for (const auto& type : hxv::getFxUnitDescriptions())
        if (type.inEditors())
            if (const auto* parameter = type.findParameter (key); parameter != nullptr && parameter->onPanel())
                return tooltipOf (*parameter);

    return fallback;
}
