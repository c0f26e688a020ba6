/*
 * Holds the identity of each effect module (id, aliases, short name, colour) and the rules for
 * showing parameter values as text. The name-based lookups go through findModule, so an alias
 * works wherever the id does. New units are made here from the normalised type, and the knob cards
 * reach formatFxValueText through formatFxKnobValue.
 */
#include "ui/FxModuleCatalogue.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace
{
struct ModuleEntry
{
    const char* id;
    // Lower case and without outer spaces, since findModule changes the searched text that way and
    // then compares whole names. The vectors are filled during program start-up, so a static
    // initialiser in another source file must not rely on this table.
    std::vector<const char*> accepted;
    const char* shortName;
    juce::uint32 colour;
    const char* displayName;
};

// In the order names are matched.
const ModuleEntry modules[] = {
    { "clipper", { "clip", "clipper" }, "CLIP", 0xFFFF5252, "Clipper" },
    { "transient", { "tran", "transient", "transient_shaper" }, "TRAN", 0xFFAEEA00, "Transient" },
    { "ms", { "ms", "m/s", "midside", "mid_side" }, "M/S", 0xFF26C6DA, "Mid/Side" },
    { "multiband", { "multiband", "xover", "mb" }, "XOVER", 0xFFAB47BC, "Multiband" },
    { "eq", { "equalizer", "eq" }, "EQ", 0xFF4FC3F7, "EQ" },
    { "compressor", { "comp", "compressor" }, "CMP", 0xFFFFC35F, "Comp" },
    { "reverb", { "rev", "reverb" }, "REV", 0xFF7E57C2, "Reverb" },
    { "delay", { "dly", "delay" }, "DLY", 0xFF29B6F6, "Delay" },
    { "saturation", { "sat", "saturation", "distortion" }, "SAT", 0xFFFF7043, "Sat" },
    { "limiter", { "lim", "limiter" }, "LIM", 0xFFF5E060, "Limiter" },
    { "chorus", { "chr", "chorus" }, "CHR", 0xFFF48FB1, "Chorus" },
    { "filter", { "flt", "filter" }, "FLT", 0xFF38BDF8, "Filter" },
};

// " Comp " becomes "comp" and finds the compressor, while "compress" finds nothing. The pointer
// refers to the static table, so it stays valid and must not be deleted.
const ModuleEntry* findModule (const juce::String& type)
{
    const auto text = type.trim().toLowerCase();

    for (const auto& entry : modules)
        for (const auto* name : entry.accepted)
            if (text == name)
                return &entry;

    return nullptr;
}

using Defaults = std::initializer_list<std::pair<const char*, float>>;

// Expects a normalised id: "ms" finds its list, "m/s" does not.
Defaults startingParameters (const juce::String& id)
{
    // The lists are static because an initializer_list does not own its elements; copies of a
    // local one would point to a dead array. The values equal the defaults in the parameter sets
    // and have to be changed together with them.
    static const Defaults clipper{ { "drive_db", 0.0f }, { "ceiling_db", -0.3f }, { "knee", 0.35f },
                                   { "delta", 0.0f },    { "oversample", 0.0f }, { "output_db", 0.0f },
                                   { "mix", 1.0f } };
    static const Defaults transient{ { "attack_db", 0.0f }, { "sustain_db", 0.0f }, { "sensitivity_ms", 15.0f },
                                     { "sc_hpf_hz", 20.0f }, { "output_db", 0.0f }, { "mix", 1.0f } };
    static const Defaults ms{ { "width", 1.0f }, { "mid_gain", 0.0f }, { "side_gain", 0.0f }, { "xover_hz", 0.0f } };
    static const Defaults multiband{ { "xover_low_hz", 180.0f }, { "xover_high_hz", 3200.0f }, { "low_gain_db", 0.0f },
                                     { "mid_gain_db", 0.0f },    { "high_gain_db", 0.0f },     { "low_width", 1.0f },
                                     { "mid_width", 1.0f },      { "high_width", 1.0f },       { "band_solo", 0.0f } };

    if (id == "clipper")
        return clipper;
    if (id == "transient")
        return transient;
    if (id == "ms")
        return ms;
    if (id == "multiband")
        return multiband;

    // The other modules start with an empty parameter map.
    return {};
}

// Halves away from zero, on the float value as the rule states it.
long roundHalfAway (float value) { return std::lround (value); }
} // namespace

// Moves each colour channel a fifth of the way to white and keeps alpha: 155 becomes 175, 0
// becomes 51 and 255 stays.
juce::Colour FxColours::brighterAccent (juce::Colour c) noexcept
{
    const auto raise = [] (juce::uint8 v) { return (juce::uint8) (255.0f - 0.8f * (255.0f - (float) v)); };
    return juce::Colour (raise (c.getRed()), raise (c.getGreen()), raise (c.getBlue()), c.getAlpha());
}

juce::String normaliseFxModuleType (const juce::String& type)
{
    if (const auto* entry = findModule (type))
        return entry->id;

    // An unknown type is kept, trimmed and in lower case, so normalising twice gives the same
    // result as once.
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

// The stored float is rounded, then limited to 0..2: 0.4 gives 0, 1.5 gives 2 and 7 gives 2.
int readFxRouting (const FXUnit& unit)
{
    const auto it = unit.parameters.find ("routing");

    // Tested before rounding, because lround has no defined result for NaN or infinity.
    if (it == unit.parameters.end() || !std::isfinite (it->second))
        return 0;

    return (int) juce::jlimit (0L, 2L, roundHalfAway (it->second));
}

FXUnit createDefaultFxModule (const juce::String& type)
{
    FXUnit unit;
    unit.id = makeFxUnitId();
    unit.type = normaliseFxModuleType (type);
    unit.enabled = true;

    const auto* entry = findModule (type);
    // An unknown type is shown exactly as it was passed in, although unit.type holds the
    // normalised form.
    unit.displayName = entry != nullptr ? juce::String (entry->displayName) : (type.isEmpty() ? "FX" : type);

    for (const auto& [name, value] : startingParameters (unit.type))
        unit.parameters[name] = value;

    return unit;
}

juce::String formatFxNumber (double value, int decimals)
{
    if (decimals > 0)
        return juce::String (value, decimals);

    // With 0 decimals the number takes up to six significant digits and no padding: 140 gives
    // "140" and 12.5 gives "12.5". The classic locale keeps the point as decimal sign and adds no
    // digit grouping.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::setprecision (6) << value;
    return out.str();
}

// The order of the tests matters: the kind decides first, then the special parameter id, then the
// unit.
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

    // The rounded value is the index, limited to the list: with four names 2.6 picks the last one,
    // and so does 9. Without names the value is shown as a number.
    if (kind == FxParameterSpec::choice && !names.isEmpty())
        return names[(int) juce::jlimit (0L, (long) names.size() - 1, roundHalfAway (value))];

    // Must come before the unit rules, or a crossover of 0 would read "0 Hz".
    if (parameterId == "xover_hz" && value < 40.0f)
        return "OFF";

    if (unit == " Hz" && value >= 1000.0f)
        return juce::String (value / 1000.0f, 1) + " kHz";

    // The value is a fraction here, so 0.35 reads "35%".
    if (unit == "%")
        return juce::String ((juce::int64) roundHalfAway (value * 100.0f)) + "%";

    // The value is a percentage already, so 35 reads "35%"; the suffix itself is never shown.
    if (unit == "%raw")
        return juce::String ((juce::int64) roundHalfAway (value)) + "%";

    if (unit == ":1")
        return juce::String (value, 1) + ":1";

    // The threshold keeps the plus sign off values that show as zero: with one decimal, 0.04 reads
    // "0.0 dB" and 2 reads "+2.0 dB".
    if ((unit == " dB" || unit == " dBFS") && value > 0.05f)
        return "+" + formatFxNumber (value, decimals) + unit;

    return formatFxNumber (value, decimals) + unit;
}

juce::String formatFxParameterValue (float value, const FxParameterSpec& spec)
{
    return formatFxValueText (value, spec.parameterId, spec.unitSuffix, spec.decimals, spec.kind, spec.choiceNames);
}
