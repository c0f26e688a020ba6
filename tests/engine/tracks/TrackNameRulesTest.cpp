/*
 * Runs tables of track names, GM programs, channels and genres through the naming rules and
 * compares the answers with fixed values. The cases cover guessing a program from a name, telling
 * generic, bass and drum names apart, preferring GM over a preset or a sampled item, and default
 * reverb settings. The functions take plain values and the tests share no state, so a row can be
 * added or moved on its own.
 */
#include "engine/tracks/TrackNameRules.h"

#include <gtest/gtest.h>

TEST (TrackNameRules, ProgramFromName)
{
    struct Case { const char* name; int program; };
    // The result is -1 when nothing in the name is recognised, as for Vocals or an empty name.
    // Case and outer blanks do not count, so "  ep " gives 4 like EP. The search also looks inside
    // words: "subtle pad" contains "sub" and gives 33, the same as Sub.
    const Case cases[] = { { "Electric Piano", 4 }, { "EP", 4 }, { "  ep ", 4 }, { "Keys", 0 }, { "Chords", 0 },
                           { "Sub", 33 }, { "", -1 }, { "Vocals", -1 }, { "subtle pad", 33 }, { "Clavinet", 7 },
                           { "B3 Organ", 16 }, { "Strings", 48 }, { "Sax", 61 }, { "Atmos", 89 },
                           { "Melody", 80 }, { "Pluck", 25 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hxv::gmProgramFromName (c.name), c.program);
    }
}

TEST (TrackNameRules, GenericBassAndDrumNames)
{
    struct Case { const char* name; bool generic; bool bass; bool drum; };
    // Generic means an empty name or the word track followed by a plain number, so Track, Track A
    // and track 7b are not generic. Bass and drum words have to match as whole words here: "subtle
    // pad" is no bass name and "hatch" no drum name.
    const Case cases[] = {
        { "   Track 7   ", true, false, false }, { "track 7b", false, false, false }, { "", true, false, false },
        { "Track", false, false, false },        { "Track A", false, false, false }, { "Drums", false, false, true },
        { "SUB", false, true, false },           { "subtle pad", false, false, false },
        { "Kick_Snare", false, false, true },    { "bongo (kit)", false, false, true },
        { "Toms", false, false, true },          { "Hi-Hat", false, false, true },  { "hatch", false, false, false },
        { "Kit 2", false, false, true },         { "Moog Lead", false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (hxv::isGenericTrackName (c.name), c.generic);
        EXPECT_EQ (hxv::isBassName (c.name), c.bass);
        EXPECT_EQ (hxv::isDrumName (c.name), c.drum);
    }
}

TEST (TrackNameRules, GmOverBuiltInPreset)
{
    struct Case { int program; int channel; const char* name; const char* genre; const char* preset; bool expected; };
    // Program -1 stands for no program, and the name can then decide: Violin is true, Moog is
    // false. On channel 9 genre and kit work together: gm_acoustic_drum_kit is true for jazz and
    // false for trap, while gm_808_drum_kit is false for both.
    const Case cases[] = {
        { 0, 0, "Piano", "pop", "vst3:abc", false },
        { 47, 3, "Timpani", "trap", "analog:classic_saw_lead", true },
        { 33, 2, "808 bass", "cinematic", "studio:808_sub_glide", false },
        { -1, 9, "Drums", "jazz", "studio:gm_acoustic_drum_kit", true },
        { -1, 9, "Drums", "trap", "studio:gm_acoustic_drum_kit", false },
        { -1, 9, "Drums", "jazz", "studio:gm_808_drum_kit", false },
        { -1, 9, "Drums", "trap", "studio:gm_808_drum_kit", false },
        { -1, 9, "Drums", "pop", "studio:acoustic_drum_kit", true },
        { 81, 1, "Lead", "pop", "analog:classic_saw_lead", false },
        { 90, 1, "Pad", "film score", "analog:warm_analog_pad", true },
        { 90, 1, "Pad", "pop", "analog:warm_analog_pad", false },
        { 48, 1, "Strings", "pop", "studio:warm_string_ensemble", true },
        { 100, 1, "Fx", "pop", "", false },
        { -1, 1, "Moog", "pop", "", false },
        { -1, 1, "Violin", "pop", "", true },
        { -1, 1, "Whatever", "orchestral", "", true },
        { -1, 1, "Synth Brass", "pop", "analog:poly_synth_brass", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.genre + " / " + c.preset);
        EXPECT_EQ (hxv::prefersGmOverBuiltInPreset (c.program, c.channel, c.name, c.genre, c.preset), c.expected);
    }
}

TEST (TrackNameRules, GmOverSampledItem)
{
    struct Case { int program; int channel; const char* name; const char* genre; const char* source;
                  const char* family; const char* role; bool expected; };
    // A vst3 source stays false even for film score, where sfz is true. Jazz drums from an xpm
    // item are true, but 808 in the name turns the same row false.
    const Case cases[] = {
        { 0, 0, "Piano", "film score", "vst3", "", "", false },
        { 0, 0, "Anything", "film score", "sfz", "", "", true },
        { 12, 0, "Marimba", "trap", "sample", "", "", true },
        { -1, 9, "Drums", "jazz", "xpm", "", "", true },
        { -1, 9, "808 Drums", "jazz", "xpm", "", "", false },
        { -1, 3, "Standard Kit", "trap", "sf2", "drums", "", true },
        { -1, 3, "Loop", "pop", "audio", "", "drum_kit", false },
        { 81, 1, "Lead", "pop", "sfz", "", "", false },
        { 25, 1, "Guitar", "pop", "sfz", "", "", true },
        { -1, 1, "Double Bass", "pop", "sfz", "", "", true },
        { -1, 1, "Synth", "pop", "sfz", "", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.genre + " / " + c.source);
        EXPECT_EQ (hxv::prefersGmOverSampledItem (c.program, c.channel, c.name, c.genre, c.source, c.family, c.role),
                   c.expected);
    }
}

TEST (TrackNameRules, ReverbSendByRoleAndGenre)
{
    struct Case { const char* genre; const char* name; int program; int channel; float level; };
    // The genre shifts the level of one and the same track: Bass sends 0.0 in pop and 0.06 in
    // cinematic, Timpani 0.08 in lofi and 0.15 in film_score. Empty genre and name give 0.12.
    const Case cases[] = {
        { "pop", "Bass", 33, 1, 0.0f },          { "cinematic", "Bass", 33, 1, 0.06f },
        { "ambient", "Strings", 48, 2, 0.32f },  { "pop", "Lead Vox", -1, 3, 0.14f },
        { "jazz", "Lead", -1, 3, 0.20f },        { "lofi", "Timpani", -1, 4, 0.08f },
        { "film_score", "Timpani", -1, 4, 0.15f }, { "techno", "Drums", -1, 9, 0.0f },
        { "ambient", "Fx", -1, 5, 0.28f },       { "", "", -1, 5, 0.12f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.genre);
        EXPECT_FLOAT_EQ (hxv::defaultReverbSendForTrack (c.genre, c.name, c.program, c.channel), c.level);
    }
}

TEST (TrackNameRules, GenreReverbCharacter)
{
    struct Case { const char* genre; float room; float damping; };
    // The word soul does not settle the result by itself: "trap soul" expects room 0.76, "Neo
    // Soul" 0.58.
    const Case cases[] = { { "Symphonic Metal", 0.78f, 0.42f }, { "trap soul", 0.76f, 0.40f },
                           { "Neo Soul", 0.58f, 0.48f },        { "house", 0.50f, 0.52f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.genre);
        const auto character = hxv::genreReverbCharacter (c.genre);
        EXPECT_FLOAT_EQ (character.roomSize, c.room);
        EXPECT_FLOAT_EQ (character.damping, c.damping);
    }
}
