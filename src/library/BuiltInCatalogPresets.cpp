/*
 * Builds the fixed analog and studio presets as catalogue items from literals in the code. Each
 * public maker sets one pack name and source type and hands the rest to a common builder, so the
 * two kinds differ only in their literals. The analog list is built afresh on each call and its
 * caller may move items out of it, while the studio list is also kept as one shared constant
 * vector that lookups and search bases point into. Ids and source types matter beyond display: the
 * catalogue finds presets by id and picks its analog view by source type.
 */
#include "library/BuiltInCatalogPresets.h"

namespace hxv
{
namespace
{
// Both makers come through here, so a field that all built-in presets need can be set in one
// place. Fields not assigned below keep the item type's defaults.
InstrumentCatalogItem makePreset (const char* id, const char* displayName, const char* family, const char* role,
                                  std::initializer_list<const char*> tags, const char* packName,
                                  const char* sourceType)
{
    InstrumentCatalogItem item;
    item.id = id;
    // The plain const char* constructor of juce::String expects ASCII, so the display name is
    // passed explicitly as UTF-8 and may hold accented letters. The other texts take the plain
    // route and have to stay ASCII.
    item.display_name = juce::CharPointer_UTF8 (displayName);
    item.family = family;
    item.canonical_role = role;
    item.pack_name = packName;
    item.source_type = sourceType;

    // Tags serve as search words: the catalogue joins them into an item's search text, so a tag
    // such as "begena" can lead to a preset whose name lacks the word.
    for (auto* tag : tags)
        item.tags.add (tag);

    return item;
}
} // namespace

// The catalogue's analog view compares this source type exactly, case included. The two literals
// must change together, or these presets drop out of that view.
InstrumentCatalogItem makeAnalogPreset (const char* id, const char* displayName, const char* family,
                                        const char* role, std::initializer_list<const char*> tags)
{
    return makePreset (id, displayName, family, role, tags, "Orvane Analog", "orvane_analog");
}

// The studio view takes the shared vector as it is and compares no source type. Pack name and
// source type still count as search text, and the pack name also as a sort key.
InstrumentCatalogItem makeStudioPreset (const char* id, const char* displayName, const char* family,
                                        const char* role, std::initializer_list<const char*> tags)
{
    return makePreset (id, displayName, family, role, tags, "Orvane Studio", "orvane_studio");
}

// Each call returns a new vector, so addMissingBuiltInPresets can move presets out without
// affecting a later call. The id alone decides whether a preset is missing: if one is changed
// here, a catalogue still holding the old id gets the renamed preset added beside it.
std::vector<InstrumentCatalogItem> getBuiltInAnalogPresets()
{
    return {
        makeAnalogPreset ("analog:gfunk_whine_lead", "G-Funk Whine Lead", "Lead", "whine_lead",
                          { "g_funk", "west_coast", "glide", "monophonic", "analog" }),
        makeAnalogPreset ("analog:moog_sub_bass", "Moog Sub Bass", "Bass", "moog_bass",
                          { "g_funk", "funk", "sub", "moog", "analog" }),
        makeAnalogPreset ("analog:warm_analog_pad", "Warm Analog Pad", "Pad", "warm_pad",
                          { "warm", "sustained", "chorus", "analog", "g_funk", "rnb" }),
        makeAnalogPreset ("analog:poly_synth_brass", "Poly Synth Brass", "Brass", "brass_stabs",
                          { "brass", "funk", "g_funk", "punchy", "analog" }),
        makeAnalogPreset ("analog:talkbox_lead", "Talkbox Synth Lead", "Lead", "talkbox_lead",
                          { "g_funk", "funk", "formant", "analog" }),
        makeAnalogPreset ("analog:classic_saw_lead", "Classic Saw Lead", "Lead", "synth_lead",
                          { "lead", "saw", "glide", "analog" }),
        makeAnalogPreset ("analog:funk_clav_synth", "Funk Clav Synth", "Keys", "clavinet",
                          { "funk", "g_funk", "plucky", "analog" }),
        makeAnalogPreset ("analog:lofi_warm_keys", "Lo-Fi Warm Keys", "Keys", "rhodes",
                          { "lofi", "rnb", "warm", "keys", "analog" }),
    };
}

// Ids have to differ even when case is ignored, as the studio lookup ignores case and returns the
// first match. An item with the same id is found before the preset and keeps it out of mixed
// searches.
std::vector<InstrumentCatalogItem> getBuiltInStudioPresets()
{
    // The catalogue sorts its results by favourite, pin, family, pack and name, so the order here
    // shows only between presets that tie on all of them.
    return {
        makeStudioPreset ("studio:808_sub_glide", "808 Glide Sub Bass", "Bass", "808_bass",
                          { "trap", "trap_soul", "drill", "rnb", "808", "sub", "glide", "studio" }),
        makeStudioPreset ("studio:rhodes_mk1", "Suitcase Rhodes MkI", "Keys", "rhodes",
                          { "rnb", "neo_soul", "lofi", "jazz", "ethio_jazz", "rhodes", "ep", "fm", "studio" }),
        makeStudioPreset ("studio:wurlitzer_200a", "Wurlitzer 200A EP", "Keys", "wurlitzer",
                          { "neo_soul", "classic_rock", "rnb", "lofi", "wurlitzer", "ep", "fm", "studio" }),
        makeStudioPreset ("studio:clavinet_d6", "Funk Clavinet D6", "Keys", "clavinet",
                          { "g_funk", "funk", "boom_bap", "clavinet", "fm", "studio" }),
        makeStudioPreset ("studio:fm_solid_bass", "FM Solid Bass", "Bass", "synth_bass",
                          { "house", "rnb", "g_funk", "ethio_jazz", "fm", "bass", "studio" }),
        makeStudioPreset ("studio:crystal_dx_bell", "Crystal FM Bells", "Keys", "keys",
                          { "trap_soul", "rnb", "ambient", "lofi", "bell", "fm", "dx", "studio" }),
        makeStudioPreset ("studio:acoustic_guitar", "Acoustic & Pluck Guitar", "Guitar", "guitar",
                          { "lofi", "rnb", "trap_soul", "rock", "indie_rock", "acoustic", "pluck", "studio" }),
        makeStudioPreset ("studio:upright_acoustic_bass", "Upright Acoustic Bass", "Bass", "acoustic_bass",
                          { "jazz", "boom_bap", "lofi", "ethio_jazz", "upright", "acoustic", "pluck", "begena", "studio" }),
        makeStudioPreset ("studio:ethiopian_krar", "Ethiopian Krar (Lyre)", "Guitar", "guitar",
                          { "ethiopian", "ethio_jazz", "ethiopian_traditional", "eskista", "krar", "lyre", "pluck", "studio" }),
        makeStudioPreset ("studio:concert_harp", "Concert Harp", "Strings", "strings",
                          { "cinematic", "classical", "ambient", "trap_soul", "harp", "pluck", "studio" }),
        makeStudioPreset ("studio:gm_808_drum_kit", "Orvane 808/909 Drum Kit", "Drums", "drum_kit",
                          { "trap", "trap_soul", "g_funk", "house", "rnb", "808", "909", "drums", "studio" }),
        makeStudioPreset ("studio:gm_acoustic_drum_kit", "Orvane Studio Acoustic Kit", "Drums", "drum_kit",
                          { "boom_bap", "rock", "jazz", "lofi", "ethiopian", "ethio_jazz", "acoustic", "drums", "studio" }),
        makeStudioPreset ("studio:warm_string_ensemble", "Warm String Ensemble", "Strings", "strings",
                          { "cinematic", "classical", "rnb", "trap_soul", "ethiopian", "masenqo", "ensemble", "studio" }),
        makeStudioPreset ("studio:section_brass_horns", "Section Brass Horns", "Brass", "brass_stabs",
                          { "ethio_jazz", "boom_bap", "jazz", "cinematic", "g_funk", "horns", "brass", "ensemble", "studio" }),
        makeStudioPreset ("studio:vocal_choir_pad", "Vocal & Choir Pad", "Pad", "warm_pad",
                          { "rnb", "trap_soul", "cinematic", "ambient", "vocal", "choir", "ensemble", "studio" }),
        makeStudioPreset ("studio:airy_flute_washint", "Airy Flute / Washint", "Lead", "synth_lead",
                          { "ethiopian", "ethio_jazz", "classical", "lofi", "flute", "washint", "ensemble", "studio" }),
    };
}

const std::vector<InstrumentCatalogItem>& getSharedStudioPresets()
{
    // A function-local static is built exactly once, also when two threads arrive together.
    static const std::vector<InstrumentCatalogItem> presets = getBuiltInStudioPresets();
    // Callers may keep pointers into this vector without owning a share of it, as the search bases
    // do, because its elements do not move while the program runs.
    return presets;
}
} // namespace hxv
