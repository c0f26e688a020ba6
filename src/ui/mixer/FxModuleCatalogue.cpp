/*
 * Answers questions about effect types from the shared descriptions, creates new units and turns
 * parameter values into text. Type lookups go through findModule, so aliases resolve in one place
 * and a type kept out of the editors is treated like an unknown one, with neutral fallbacks
 * instead of errors. The value formatting needs no lookup: it works from the unit suffix, the kind
 * and the names it is given, and the panel and the cards both use it.
 */
#include "ui/mixer/FxModuleCatalogue.h"

#include "dsp/FxUnitDescriptions.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace
{
const hxv::FxUnitDescription* findModule (const juce::String& type)
{
    const auto* description = hxv::findFxUnitDescription (type);
    return description != nullptr && description->inEditors() ? description : nullptr;
}

// Halves away from zero, on the float value as the rule states it.
long roundHalfAway (float value) { return std::lround (value); }
} // namespace

juce::Colour FxColours::brighterAccent (juce::Colour c) noexcept
{
    // Moves a channel a fifth of the way to 255 and cuts off the fraction: 0 becomes 51, 155
    // becomes 175 and 255 stays.
    const auto raise = [] (juce::uint8 v) { return (juce::uint8) (255.0f - 0.8f * (255.0f - (float) v)); };
    return juce::Colour (raise (c.getRed()), raise (c.getGreen()), raise (c.getBlue()), c.getAlpha());
}

juce::String normaliseFxModuleType (const juce::String& type)
{
    if (const auto* entry = findModule (type))
        return entry->id;

    return type.trim().toLowerCase();
}

juce::String getFxModuleShortName (const juce::String& type)
{
    const auto* entry = findModule (type);
    return entry != nullptr ? entry->shortName : "FX";
}

juce::Colour getFxModuleColour (const juce::String& type)
{
    const auto* entry = findModule (type);
    return juce::Colour (entry != nullptr ? entry->colour : FxColours::accent);
}

juce::String getFxRoutingLabel (int routing)
{
    if (routing == 1)
        return "M";

    return routing == 2 ? "S" : "ST";
}

int readFxRouting (const FXUnit& unit)
{
    const auto it = unit.parameters.find ("routing");

    // The finite test has to come before the rounding, since std::lround has no defined result for
    // NaN or infinity.
    if (it == unit.parameters.end() || !std::isfinite (it->second))
        return 0;

    // 0.5 rounds to 1 and 1.5 to 2, while -3 is clamped to 0 and 7 to 2.
    return (int) juce::jlimit (0L, 2L, roundHalfAway (it->second));
}

FXUnit createDefaultFxModule (const juce::String& type)
{
    FXUnit unit;
    unit.id = makeFxUnitId();
    unit.type = normaliseFxModuleType (type);
    unit.enabled = true;

    const auto* entry = findModule (type);
    // An unknown type keeps its text as typed for the name, although unit.type holds the
    // normalised form.
    unit.displayName = entry != nullptr ? juce::String (entry->displayName) : (type.isEmpty() ? "FX" : type);

    // Without storesDefaults the parameter map stays empty, so readers have to supply the default
    // for a missing value themselves.
    if (entry != nullptr && entry->storesDefaults)
        for (const auto& parameter : entry->parameters)
            if (parameter.onPanel())
                unit.parameters[parameter.id] = parameter.defaultValue;

    return unit;
}

juce::String formatFxNumber (double value, int decimals)
{
    if (decimals > 0)
        return juce::String (value, decimals);

    // The general notation keeps up to six significant digits and drops trailing zeros: 2.5 stays
    // "2.5" and 1234567 becomes "1.23457e+06". The classic locale keeps the decimal point whatever
    // the global locale is.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::setprecision (6) << value;
    return out.str();
}

juce::String formatFxValueText (float value,
                                const juce::String& parameterId,
                                const juce::String& unit,
                                int decimals,
                                int kind,
                                const juce::StringArray& names)
{
    if (kind == FxParameterSpec::toggle)
    {
        if (names.size() >= 2)
            return value < 0.5f ? names[0] : names[1];

        return value >= 0.5f ? "ON" : "OFF";
    }

    // The index is clamped to the names, so with three names a value of 7 shows the last. A choice
    // without names falls through to the number rules.
    if (kind == FxParameterSpec::choice && !names.isEmpty())
        return names[(int) juce::jlimit (0L, (long) names.size() - 1, roundHalfAway (value))];

    if (parameterId == "xover_hz" && value < 40.0f)
        return "OFF";

    if (unit == " Hz" && value >= 1000.0f)
        return juce::String (value / 1000.0f, 1) + " kHz";

    // "%" marks a fraction and "%raw" a value already in percent: 0.35 and 35 both read "35%".
    if (unit == "%")
        return juce::String ((juce::int64) roundHalfAway (value * 100.0f)) + "%";

    if (unit == "%raw")
        return juce::String ((juce::int64) roundHalfAway (value)) + "%";

    if (unit == ":1")
        return juce::String (value, 1) + ":1";

    // The limit of 0.05 keeps small values from reading "+0.0 dB" at one decimal. Negative values
    // bring their own sign.
    if ((unit == " dB" || unit == " dBFS") && value > 0.05f)
        return "+" + formatFxNumber (value, decimals) + unit;

    return formatFxNumber (value, decimals) + unit;
}

juce::String formatFxParameterValue (float value, const FxParameterSpec& spec)
{
    return formatFxValueText (value, spec.parameterId, spec.unitSuffix, spec.decimals, spec.kind, spec.choiceNames);
}
