/*
 * Looks up presets from a hint and a genre, first with a table of pairs and their expected ids,
 * then with bare hints whose answers must exist in the preset table. Both lookup functions are
 * held to the same expectations, so they cannot drift apart. No synth is built and no audio is
 * rendered.
 */
#include "instruments/BuiltInSynthPresets.h"

#include <gtest/gtest.h>

TEST (BuiltInSynthPresetChoice, HintsAndGenresPickTheFittingPreset)
{
    struct Case
    {
        const char* hint;
        const char* genre;
        const char* expected;
    };
    // The rows pin which clue wins. A specific hint beats the genre: "live kit" stays acoustic
    // under trap. A general hint lets the genre decide: "bass" changes with uk drill and deep
    // house. Among hint words, "harp strings" gives the harp and "string bass" the strings, so the
    // order of the checks matters. Case and outer spaces are ignored, as " Boom Bap " shows.
    const Case cases[] = {
        { "808 drum kit", "jazz", "studio:gm_808_drum_kit" },
        { "Drums", "", "studio:gm_808_drum_kit" },
        { "Drums", " Boom Bap ", "studio:gm_acoustic_drum_kit" },
        { "live kit", "trap", "studio:gm_acoustic_drum_kit" },
        { "bass", "jazz", "studio:upright_acoustic_bass" },
        { "bass", "uk drill", "studio:808_sub_glide" },
        { "bass", "deep house", "studio:fm_solid_bass" },
        { "bass", "", "analog:moog_sub_bass" },
        { "sub", "", "analog:moog_sub_bass" },
        { "string bass", "", "studio:warm_string_ensemble" },
        { "harp strings", "", "studio:concert_harp" },
        { "keyboard", "", "" },
        { "key", "", "studio:rhodes_mk1" },
        { "ep", "", "studio:rhodes_mk1" },
        { "whatever", "", "studio:gm_808_drum_kit" }, // the letters of "hat"
        { " STUDIO:RHODES_MK1 ", "trap", "studio:rhodes_mk1" },
        { "808_bass", "", "studio:808_sub_glide" },
        { "brass stabs", "ethio jazz", "studio:section_brass_horns" },
        { "brass stabs", "pop", "analog:poly_synth_brass" },
        { "lead", "g-funk", "analog:gfunk_whine_lead" },
        { "lead", "ethio", "studio:airy_flute_washint" },
        { "lead", "pop", "analog:classic_saw_lead" },
        { "Choir", "", "studio:vocal_choir_pad" },
        { "masenqo", "", "studio:warm_string_ensemble" },
        { "lofi keys", "", "analog:lofi_warm_keys" },
        { "ambient pad", "", "analog:warm_analog_pad" },
        { "vocoder", "", "analog:talkbox_lead" },
        { "marimba", "", "studio:crystal_dx_bell" },
        { "", "jazz", "" },
        { "   ", "jazz", "" },
        { "tuba", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hint) + " / " + c.genre);
        EXPECT_EQ (hxv::chooseBuiltInSynthPreset (c.hint, c.genre), c.expected);
        EXPECT_EQ (hxv::suggestBuiltInPreset (c.hint, c.genre), c.expected);
    }
}

TEST (BuiltInSynthPresetChoice, EveryAnswerIsAPresetOfTheTable)
{
    const char* hints[] = { "drum", "krar", "flute", "violin", "harp", "upright", "guitar", "vox", "wurli", "clav",
                            "rhodes", "bell", "lo-fi", "piano", "horn", "brass", "808", "fm_bass", "moog",
                            "bass", "whine", "talkbox", "pad", "melody" };

    for (const auto* hint : hints)
    {
        SCOPED_TRACE (hint);
        const auto id = hxv::chooseBuiltInSynthPreset (hint, "");
        // A mistyped id in the chooser would have no row in the table and fail here.
        EXPECT_GE (hxv::findBuiltInSynthPresetIndex (id), 0);
    }
}
