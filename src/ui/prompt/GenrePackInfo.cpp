/*
 * Turns a parsed JSON pack into a GenrePackInfo. A field the JSON lacks keeps the struct's default
 * or is derived from fields read before it. The family supplies the fallback colour that the
 * colour parser returns when the pack's own text is unusable.
 */
#include "ui/prompt/GenrePackInfo.h"

namespace
{
// Separates an absent key from one that holds 0 or false, so a default gives way only to a field
// the pack names. A non-object has no keys.
bool hasProperty (const juce::var& object, const char* key)
{
    const auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (key);
}

void appendTexts (juce::StringArray& target, const juce::var& list)
{
    if (const auto* items = list.getArray())
        for (const auto& item : *items)
            target.add (item.toString());
}
} // namespace

juce::Colour parseGenreColour (const juce::String& text, juce::Colour fallback)
{
    auto hex = text.trim();

    if (hex.startsWithChar ('#'))
        hex = hex.substring (1);

    // Six digits carry no alpha, so "#4caf50" becomes "ff4caf50", fully opaque.
    if (hex.length() == 6)
        hex = "ff" + hex;

    if (hex.length() != 8 || ! hex.containsOnly ("0123456789abcdefABCDEF"))
        return fallback;

    return juce::Colour ((juce::uint32) hex.getHexValue64());
}

juce::Colour defaultGenreFamilyColour (const juce::String& family)
{
    static const std::pair<const char*, juce::uint32> colours[] = {
        { "hiphop", 0xffff1744 },     { "hip_hop", 0xffff1744 },    { "afro_electronic", 0xffff6d00 },
        { "ethiopian", 0xff4caf50 },  { "rock", 0xffff7043 },       { "rnb_soul", 0xff7e57c2 },
        { "rnb", 0xff7e57c2 },        { "funk", 0xffffb300 },       { "jazz", 0xff1e88e5 },
        { "electronic", 0xff00bcd4 }, { "pop", 0xffec407a },        { "orchestral", 0xff5c6bc0 },
    };

    // Names match whole after trimming and lower-casing: " Rock" finds "rock", while "rock2" falls
    // through to the grey below.
    const auto key = family.trim().toLowerCase();

    for (const auto& [name, argb] : colours)
        if (key == name)
            return juce::Colour (argb);

    return juce::Colour (0xff607d8b);
}

GenrePackInfo parseGenrePack (const juce::String& defaultId, const juce::var& packJson)
{
    GenrePackInfo pack;
    pack.id = defaultId.isNotEmpty() ? defaultId : packJson.getProperty ("id", {}).toString();
    pack.displayName = packJson.getProperty ("display_name", {}).toString();
    pack.family = packJson.getProperty ("family", {}).toString();

    if (hasProperty (packJson, "source"))
        pack.source = packJson.getProperty ("source", {}).toString();

    if (pack.displayName.isEmpty())
        pack.displayName = pack.id;

    pack.colour = parseGenreColour (packJson.getProperty ("color", {}).toString(),
                                    defaultGenreFamilyColour (pack.family));

    const auto rhythmObject = packJson.getProperty ("rhythm", {});
    // The rhythm fields may sit in a nested "rhythm" object or directly on the pack; both shapes
    // are read through this one reference.
    const auto& rhythm = rhythmObject.isObject() ? rhythmObject : packJson;

    if (const auto* range = rhythm.getProperty ("bpm_range", {}).getArray(); range != nullptr && range->size() > 1)
    {
        pack.bpmMin = (int) (double) range->getReference (0);
        pack.bpmMax = (int) (double) range->getReference (1);
    }

    // Needs the range read first: without "default_bpm", 110 to 117 gives 227 / 2 = 113, and with
    // no range either the struct's 60 to 180 gives 120.
    pack.defaultBpm = hasProperty (rhythm, "default_bpm") ? (int) (double) rhythm.getProperty ("default_bpm", {})
                                                          : (pack.bpmMin + pack.bpmMax) / 2;

    // "swing" wins when both keys are present; with neither, swing stays 0.
    if (hasProperty (rhythm, "swing"))
        pack.swing = (float) (double) rhythm.getProperty ("swing", {});
    else if (hasProperty (rhythm, "default_swing"))
        pack.swing = (float) (double) rhythm.getProperty ("default_swing", {});

    pack.hihatRolls = (bool) rhythm.getProperty ("hihat_rolls", false);
    pack.halfTimeSnare = (bool) rhythm.getProperty ("half_time_snare", false);

    if (const auto density = rhythm.getProperty ("hihat_density", {}); density.isString() && density.toString().isNotEmpty())
        pack.hihatDensity = density.toString();

    appendTexts (pack.instruments, packJson.getProperty ("instruments", {}));
    appendTexts (pack.forbidden, packJson.getProperty ("forbidden", {}));
    return pack;
}
