/*
 * Picks a preset id for a free-text instrument hint, using the genre where the hint leaves a
 * choice open. An exact preset id wins; otherwise the lower-cased hint runs through an ordered
 * list of keyword rules and the first match returns. Drums, generic basses and leads go to helpers
 * that weigh the genre, and an empty result means that nothing matched. The returned ids are
 * literals, so renaming a preset in the table means changing them here too.
 */
#include "instruments/BuiltInSynthPresets.h"

namespace hxv
{
namespace
{
// The search is case-sensitive, so the text must already be lower-cased and the words written in
// lower case.
bool has (const juce::String& text, std::initializer_list<const char*> words)
{
    for (auto* w : words)
        if (text.contains (w))
            return true;

    return false;
}

// The hint is consulted before the genre: "808 kit" keeps the 808 kit in a jazz track, while plain
// "drums" there gives the acoustic one.
juce::String drumKitFor (const juce::String& r, const juce::String& g)
{
    if (has (r, { "808", "909", "trap", "electronic" }))
        return "studio:gm_808_drum_kit";

    if (has (r, { "acoustic", "live", "jazz" })
        || has (g, { "boom", "jazz", "rock", "lofi", "lo_fi", "ethio", "classical", "indie", "acoustic" }))
        return "studio:gm_acoustic_drum_kit";

    return "studio:gm_808_drum_kit";
}

// The first match wins, so "trap house" gives the 808 bass. An empty genre ends at the Moog bass.
juce::String bassFor (const juce::String& g)
{
    if (has (g, { "trap", "drill" }))
        return "studio:808_sub_glide";
    if (has (g, { "house" }))
        return "studio:fm_solid_bass";
    if (has (g, { "jazz", "ethio" }))
        return "studio:upright_acoustic_bass";
    return "analog:moog_sub_bass";
}

// Funk is tested first, so "ethio funk" gets the whine lead and not the flute.
juce::String leadFor (const juce::String& g)
{
    if (has (g, { "g_funk", "gfunk", "g-funk", "west", "funk" }))
        return "analog:gfunk_whine_lead";
    if (has (g, { "ethio" }))
        return "studio:airy_flute_washint";
    return "analog:classic_saw_lead";
}
} // namespace

juce::String chooseBuiltInSynthPreset (const juce::String& hint, const juce::String& genre)
{
    const auto trimmed = hint.trim();

    if (trimmed.isEmpty())
        return {};

    // This has to precede the keywords: analog:funk_clav_synth contains "clav" and would otherwise
    // turn into studio:clavinet_d6. Returning the record's own id also drops the caller's spaces
    // and capitals.
    if (const auto row = findBuiltInSynthPresetIndex (trimmed); row >= 0)
        return getBuiltInSynthPresetRecord (row).id;

    const auto r = trimmed.toLowerCase();
    const auto g = genre.trim().toLowerCase();

    // Keywords match anywhere in the hint, so the order of the rules decides between overlapping words.
    if (has (r, { "drum", "kick", "snare", "hat", "clap", "perc", "cymbal", "tom", "808_kit", "kebero", "kit" }))
        return drumKitFor (r, g);
    if (has (r, { "krar", "lyre" }))
        return "studio:ethiopian_krar";
    if (has (r, { "washint", "flute", "woodwind", "bamboo", "oboe", "clarinet" }))
        return "studio:airy_flute_washint";
    // "harp strings" matches "string" before the harp rule is reached, hence the inner test.
    if (has (r, { "masenqo", "masinko", "violin", "viola", "cello", "string", "orchestra", "bowed" }))
        return r.contains ("harp") ? "studio:concert_harp" : "studio:warm_string_ensemble";
    if (has (r, { "harp" }))
        return "studio:concert_harp";
    if (has (r, { "begena", "upright", "acoustic_bass", "double_bass", "contrabass" }))
        return "studio:upright_acoustic_bass";
    if (has (r, { "guitar", "nylon", "pluck" }))
        return "studio:acoustic_guitar";
    if (has (r, { "vocal", "vox", "choir", "voice", "choral" }))
        return "studio:vocal_choir_pad";
    if (has (r, { "wurlitzer", "wurli" }))
        return "studio:wurlitzer_200a";
    if (has (r, { "clavinet", "clav" }))
        return "studio:clavinet_d6";
    // "ep" must be the whole hint, since as a part it would match words such as "deep".
    if (has (r, { "rhodes", "suitcase", "electric_piano", "epiano" }) || r == "ep")
        return "studio:rhodes_mk1";
    if (has (r, { "bell", "celesta", "glock", "vibe", "marimba", "mallet", "chime", "dx" }))
        return "studio:crystal_dx_bell";
    if (has (r, { "lofi", "lo-fi", "lo_fi", "warm_key", "analog_key" }))
        return "analog:lofi_warm_keys";
    if (has (r, { "piano", "keys", "organ" }) || r == "key")
        return "studio:rhodes_mk1";
    if (has (r, { "horn", "trumpet", "sax", "trombone", "section_brass" }))
        return "studio:section_brass_horns";
    if (has (r, { "brass", "stab", "polysynth" }))
        return has (g, { "ethio", "jazz", "boom", "cinematic", "classical" }) ? "studio:section_brass_horns"
                                                                             : "analog:poly_synth_brass";
    // "808 bass" arrives here, while "808 kit" has already left through the drum rule.
    if (has (r, { "808", "sub_glide", "trap_bass", "drill_bass" }))
        return "studio:808_sub_glide";
    if (has (r, { "fm_bass", "solid_bass", "house_bass", "lately" }))
        return "studio:fm_solid_bass";
    if (has (r, { "moog", "analog_bass", "funk_bass" }))
        return "analog:moog_sub_bass";
    // The generic word comes after the named basses, which would otherwise never be reached.
    if (has (r, { "bass" }) || r == "sub")
        return bassFor (g);
    if (has (r, { "whine", "gfunk", "g-funk", "g_funk", "west_coast" }))
        return "analog:gfunk_whine_lead";
    if (has (r, { "talkbox", "talk_box", "vocoder" }))
        return "analog:talkbox_lead";
    if (has (r, { "pad", "atmosphere", "ambient", "drone", "swell", "texture" }))
        return "analog:warm_analog_pad";
    if (has (r, { "lead", "melody", "solo" }))
        return leadFor (g);

    return {};
}
} // namespace hxv
