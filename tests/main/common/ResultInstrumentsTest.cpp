/*
 * Checks how the instruments named by a generation result end up on the tracks of a project.
 * applyInstrumentsUsed works from a list of categories and paths, or from the project metadata
 * when that list is empty. applyInstrumentPatches matches patches to tracks by role and family,
 * and can write a built-in synth voice where a patch names no usable instrument. Each test sets up
 * a TrackProject, applies one result and reads the instrument ids back, while announced records
 * which tracks were reported as changed, and in what order.
 */
#include "backend/GenerationResult.h"
#include "main/common/ResultInstruments.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

/** A project holding only the given MIDI tracks, numbered in order. */
struct TrackProject
{
    // Each pair is a track's name and its instrument id.
    explicit TrackProject (std::initializer_list<std::pair<const char*, const char*>> tracks)
    {
        auto mixer = project.getMixerNode();

        // Counts down because removing a child shifts the ones behind it. Children of other types
        // stay in the mixer.
        for (int i = mixer.getNumChildren(); --i >= 0;)
            if (mixer.getChild (i).hasType (IDs::TRACK))
                mixer.removeChild (i, nullptr);

        int index = 0;

        for (const auto& [name, id] : tracks)
        {
            juce::ValueTree track (IDs::TRACK);
            track.setProperty (IDs::index, index, nullptr);
            // The channel follows the index, so a test that needs the drum channel has to set it
            // afterwards.
            track.setProperty (IDs::midiChannel, index, nullptr);
            track.setProperty (IDs::name, name, nullptr);
            track.setProperty (IDs::instrumentId, id, nullptr);
            mixer.appendChild (track, nullptr);
            ++index;
        }

        // The callback keeps this pointer, so a TrackProject has to stay where it was built: a
        // copy would go on reporting to the first object's list.
        targets.instrumentChanged = [this] (int i, const juce::String& id) { announced.add (juce::String (i) + "=" + id); };
    }

    juce::ValueTree track (int index) { return project.getTracks().getTrack (index); }
    // A missing id and an empty one both read as "", so tests that must tell them apart ask
    // hasProperty.
    juce::String idOf (int index) { return track (index).getProperty (IDs::instrumentId).toString(); }

    Project::ProjectState project;
    // Built from project, which therefore has to be declared before it.
    ResultInstrumentTargets targets { project, {}, {}, false };
    juce::StringArray announced;
};

juce::var json (const juce::String& text) { return juce::JSON::parse (text); }
} // namespace

TEST (ResultInstruments, ListedInstrumentsGoToPlaceholderTracksByTheirNames)
{
    testsupport::TempFolder temp;
    const auto padFont = temp.getChildFile ("Warm Pad.sf2");
    const auto keysFont = temp.getChildFile ("Keys.sf2");
    padFont.replaceWithText ("x");
    keysFont.replaceWithText ("x");

    // An empty id, "gm_program:" and "default_sine" are placeholders that may be replaced;
    // "sfz:/kept.sfz" is a real choice and may not.
    TrackProject p ({ { "Chords", "gm_program:4" }, { "Drums", "" }, { "Strings", "sfz:/kept.sfz" },
                      { "Piano", "default_sine" } });
    // This channel keeps the track out, even though its id is empty and the result lists a drums
    // entry.
    p.track (1).setProperty (IDs::midiChannel, 9, nullptr);

    GenerationResult result;
    result.genre = "lofi";
    // KEYS and PAD stand for the real paths. The replacement is case-sensitive, so "Keys" and
    // "pad" in the same text are left alone.
    result.instrumentsUsed = json (juce::String (R"([
        {"category": "Keys", "path": "KEYS", "name": "Studio Keys"},
        {"category": "pad", "path": "PAD"},
        {"category": "keys", "path": "/ignored/second.sf2"},
        {"category": "drums", "path": "sf2:/drums.sf2"}])")
                                       .replace ("KEYS", keysFont.getFullPathName())
                                       .replace ("PAD", padFont.getFullPathName()));

    applyInstrumentsUsed (result, p.targets);

    // Chords in a non-rock genre try pad first; the drum channel and a real instrument stay.
    EXPECT_EQ (p.idOf (0), "sf2:" + padFont.getFullPathName());
    // The id carries the "sf2:" prefix, the path property the bare file.
    EXPECT_EQ (p.track (0).getProperty (IDs::path).toString(), padFont.getFullPathName());
    EXPECT_EQ (p.idOf (1), "");
    EXPECT_EQ (p.idOf (2), "sfz:/kept.sfz");
    EXPECT_EQ (p.idOf (3), "sf2:" + padFont.getFullPathName()); // "Piano" points to pad before keys too
    // Only the tracks that received an instrument are announced, in track order.
    EXPECT_EQ (p.announced.joinIntoString (" "), "0=sf2:" + padFont.getFullPathName() + " 3=sf2:" + padFont.getFullPathName());

    // The instrument is recorded under INSTRUMENTS, named after its file, as part of the song: no
    // undo step of its own that would take back the entry but not the track's instrument.
    const auto instruments = p.project.getTree().getChildWithName (IDs::INSTRUMENTS);
    ASSERT_EQ (instruments.getNumChildren(), 2);
    EXPECT_EQ (instruments.getChild (0).getProperty (IDs::name).toString(), "Warm Pad");
    EXPECT_FALSE (p.project.getUndoManager().canUndo());
}

// One list, two genres: "classic_rock" sends Chords to the guitar. For "lofi" no pad is listed, so
// keys come next, and "Keys" and "keys" are one category whose first entry, /k.sf2, is used.
TEST (ResultInstruments, RockChordsTakeTheGuitarAndTheFirstSpellingOfACategoryWins)
{
    for (const auto& [genre, expected] : { std::pair ("lofi", "sf2:/k.sf2"), std::pair ("classic_rock", "sfz:/g.sfz") })
    {
        SCOPED_TRACE (genre);
        TrackProject p ({ { "Chords", "" }, { "Texture", "" } });
        GenerationResult result;
        result.genre = genre;
        result.instrumentsUsed = json (R"([{"category": "Keys", "path": "sf2:/k.sf2"}, {"category": "keys", "path": "sf2:/k2.sf2"},
                                           {"category": "guitar", "path": "sfz:/g.sfz"},
                                           {"category": "synth", "path": "/plain/loop.wav"}])");

        applyInstrumentsUsed (result, p.targets);

        EXPECT_EQ (p.idOf (0), expected);
        EXPECT_FALSE (p.track (0).hasProperty (IDs::path)); // a prefixed id names no file here
        EXPECT_EQ (p.idOf (1), "");                         // its synth entry is a plain audio file
    }
}

TEST (ResultInstruments, AnEmptyListFallsBackToTheProjectMetadata)
{
    TrackProject p ({ { "Bass", "" } });
    juce::String askedFor;
    // Stands in for the metadata lookup and notes the MIDI path it was asked about. The list sits
    // under "outputs" and has the same shape as the result's own.
    p.targets.metadataRecord = [&] (const juce::String& midi)
    {
        askedFor = midi;
        return json (R"({"outputs": {"instruments_used": [{"category": "bass", "path": "sf2:/bass.sf2"}],
                                     "instrument_patches": []}})");
    };

    GenerationResult result;
    result.midiPath = "/out/song.mid";
    result.instrumentsUsed = json ("[]");
    applyInstrumentsUsed (result, p.targets);

    EXPECT_EQ (askedFor, "/out/song.mid");
    EXPECT_EQ (p.idOf (0), "sf2:/bass.sf2");
}

TEST (ResultInstruments, APatchGoesOnlyToTheOneTrackItFitsAndThatNoOtherPatchChose)
{
    TrackProject p ({ { "Bass", "" }, { "Bass 2", "" }, { "Lead", "" }, { "Pad", "" }, { "Keys", "sfz:/real.sfz" } });
    GenerationResult result;
    // Five patches, of which only the organ one finds a home. Two have no sample layer and offer
    // just a voice, two compete for Pad, and the last fits Keys, whose real instrument must stay.
    result.instrumentPatches = json (R"([
        {"track_role": "bass", "patch_profile": {"family": "bass"},
         "synthesis_voice": {"amp_envelope": {"decay_ms": 300}}},
        {"track_role": "melody", "patch_profile": {"family": "organ"},
         "synthesis_voice": {"amp_envelope": {"decay_ms": 300}}},
        {"track_role": "pad", "patch_profile": {"family": "pad"}, "sample_layers": [{"path_hint": "sf2:/pad.sf2"}]},
        {"track_role": "pad", "patch_profile": {"family": "pad"}, "sample_layers": [{"path_hint": "sf2:/other.sf2"}]},
        {"track_role": "chords", "patch_profile": {"family": "keys"}, "sample_layers": [{"path_hint": "sf2:/keys.sf2"}]}])");

    applyInstrumentPatches (result, p.targets);

    // Bass and Bass 2 both fit the first patch, so neither takes it; Pad was chosen twice.
    EXPECT_EQ (p.idOf (0), "");
    EXPECT_EQ (p.idOf (1), "");
    EXPECT_EQ (p.idOf (3), "");
    EXPECT_EQ (p.idOf (4), "sfz:/real.sfz");

    // Lead names no instrument, and organ's roles meet its role candidates: it takes the voice.
    const auto lead = p.track (2);
    EXPECT_EQ (p.idOf (2), "default_sine");
    // The expected numbers pass through float because the stored values did; a plain 0.001 would
    // differ by more than this check allows. The patch gives 300 ms of decay, stored as 0.3
    // seconds. Attack and release are absent from it and get 0.001 and 0.01, while an absent
    // sustain is not written.
    EXPECT_DOUBLE_EQ ((double) lead.getProperty (IDs::defaultSynthAttack), (double) 0.001f);
    EXPECT_DOUBLE_EQ ((double) lead.getProperty (IDs::defaultSynthDecay), (double) 0.3f);
    EXPECT_DOUBLE_EQ ((double) lead.getProperty (IDs::defaultSynthRelease), (double) 0.01f);
    EXPECT_FALSE (lead.hasProperty (IDs::defaultSynthSustain));
    EXPECT_EQ (p.announced.joinIntoString (" "), "2=default_sine");
}

TEST (ResultInstruments, NoVoiceIsWrittenWhileTheGeneralMidiSoundFontIsInUse)
{
    testsupport::TempFolder temp;
    const auto wav = temp.getChildFile ("bass.wav");
    wav.replaceWithText ("x");

    // The same track and patch run twice in a new project, so the flag alone decides the outcome.
    for (const bool soundFontInUse : { false, true })
    {
        SCOPED_TRACE (soundFontInUse ? "SoundFont in use" : "no SoundFont");
        TrackProject p ({ { "Bass", "gm_program:33" } });
        p.targets.generalMidiSoundFontInUse = soundFontInUse;

        GenerationResult result;
        result.instrumentPatches = json (juce::String (R"([{"track_role": "bass", "patch_profile": {"family": "bass"},
            "sample_layers": [{"path_hint": "WAV"}],
            "synthesis_voice": {"oscillators": [{"algorithm": "sine"}]}}])")
                                             .replace ("WAV", wav.getFullPathName()));

        applyInstrumentPatches (result, p.targets);

        // A plain audio file is no instrument, so the voice is what the patch can give.
        EXPECT_EQ (p.idOf (0), soundFontInUse ? "gm_program:33" : "default_sine");
        // Id and voice go together: with the SoundFont in use, the program id stays and no
        // waveform is written beside it.
        EXPECT_EQ (p.track (0).hasProperty (IDs::defaultSynthWaveform), ! soundFontInUse);
    }
}
