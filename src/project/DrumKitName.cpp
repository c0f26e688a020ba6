/*
 * Judges by text alone whether a track is a drum track, weighing the instrument id before the
 * track name, and names the kit of a program number.
 */
#include "project/DrumKitName.h"

namespace Project
{
bool isDrumKitName (const juce::String& trackName, const juce::String& instrumentId)
{
    const auto id = instrumentId.trim().toLowerCase();

    // Tested first, so a pad track that is called "Drums" is still refused.
    if (id == "mpc_pads")
        return false;

    if (id == "gm_program:drums" || id == "midi:drums" || id == "drums" || id.contains ("drum_kit")
        || id.contains ("drumkit"))
        return true;

    const auto name = trackName.trim().toLowerCase();

    // Has to precede the word tests below, or "Steel Drum Kit" would pass for a kit.
    if (name.isEmpty() || name.contains ("steel drum"))
        return false;

    if (name == "drums" || name == "drum")
        return true;

    // The separator is part of each prefix: "Drums 2" matches, "Drummer" does not.
    for (auto* prefix : { "drums ", "drums:", "drum ", "drum:" })
        if (name.startsWith (prefix))
            return true;

    for (auto* word : { "(drums)", "(drum)", "drum kit", "drumkit" })
        if (name.contains (word))
            return true;

    return false;
}

juce::String generalMidiDrumKitName (int program)
{
    struct Kit
    {
        int program;
        const char* name;
    };

    // Must stay in ascending program order, because the loop keeps the last entry not above p:
    // program 30 stops at 25, "Analog Kit".
    static constexpr Kit kits[] { { 0, "Standard Kit" },   { 8, "Room Kit" },   { 16, "Power Kit" },
                                  { 24, "Electronic Kit" }, { 25, "Analog Kit" }, { 32, "Jazz Kit" },
                                  { 40, "Brush Kit" },      { 48, "Orchestra Kit" }, { 56, "SFX Kit" } };
    const int p = juce::jlimit (0, 127, program);
    const char* name = kits[0].name;

    for (const auto& kit : kits)
        if (kit.program <= p)
            name = kit.name;

    return name;
}
} // namespace Project
