/*
 * Checks how facts about a generated song are recovered for a MIDI file: from the file name alone,
 * from an entry in the project_metadata.json beside it, and from a render report named after it.
 * The first test is pure name parsing, while the others build real files in a temporary folder,
 * because the look-ups read the MIDI file's surroundings. Within those tests the order of steps
 * matters: files added earlier stay in place, so later expectations show which source wins over
 * another.
 */
#include "main/common/ProjectMetadata.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Writes one character so the file exists on disk, and hands the file back so the call can sit
// inside an expression.
juce::File touch (const juce::File& file)
{
    file.replaceWithText ("x");
    return file;
}

// Receives the out-parameters of the functions under test. Empty strings and a tempo of 0 mean
// "not known yet", which is what lets a source fill them.
struct Context
{
    juce::String prompt, genre, key, scale;
    int tempo = 0;
};

// The path is only a carrier for the name; no such file is created, so the result can come from
// nothing but the text.
Context inferred (const juce::String& fileName)
{
    Context c;
    inferGenerationContextFromFileName (juce::File ("/tmp/x").getSiblingFile (fileName), c.genre, c.key, c.scale, &c.tempo);
    return c;
}
} // namespace

TEST (ProjectMetadata, ContextFromTheFileName)
{
    struct Case
    {
        const char* fileName;
        const char *genre, *key, *scale;
        int tempo;
    };
    // A tempo out of range costs only the tempo: "song_15bpm_C" still gives genre "song" and key
    // "C". With no genre before the tempo, or no number before "bpm", nothing is taken, not even
    // the key.
    const Case cases[] = {
        { "lofi_hip_hop_85bpm_Aminor_take1.mid", "lofi_hip_hop", "A", "minor", 85 },
        { "trap_140bpm_Fsharpminor.mid", "trap", "F#", "minor", 140 },
        { "house_124bpm_Bb.mid", "house", "Bb", "", 124 },
        { "jazz_90bpm_Dharmonic_minor.mid", "jazz", "D", "harmonic_minor", 90 },
        { "dub_70bpm_Eflatmajor.mid", "dub", "Eb", "major", 70 },
        { "auto_120bpm_C.mid", "", "C", "", 120 },
        { "song_15bpm_C.mid", "song", "C", "", 0 },
        { "song_99999999999bpm_C.mid", "song", "C", "", 0 },
        { "120bpm_C.mid", "", "", "", 0 },
        { "ambient_bpm_C.mid", "", "", "", 0 },
        { "rock_100bpm.mid", "rock", "", "", 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto got = inferred (c.fileName);
        EXPECT_EQ (got.genre, c.genre);
        EXPECT_EQ (got.key, c.key);
        EXPECT_EQ (got.scale, c.scale);
        EXPECT_EQ (got.tempo, c.tempo);
    }

    // Values already known stay.
    juce::String genre = "mine", key = "G", scale = "dorian";
    int tempo = 1;
    inferGenerationContextFromFileName (juce::File ("/tmp/trap_140bpm_Fsharpminor.mid"), genre, key, scale, &tempo);
    EXPECT_EQ (genre + key + scale + juce::String (tempo), "mineGdorian1");
}

TEST (ProjectMetadata, EntriesByMidiFileName)
{
    testsupport::TempFolder temp;
    const auto midi = touch (temp.getChildFile ("Song.mid"));
    const auto metadata = temp.getChildFile ("project_metadata.json");

    metadata.replaceWithText (R"({
        "history": [{"prompt": "old", "outputs": {"midi": "/elsewhere/song.mid"}}, "junk", {"outputs": {"midi": "  "}}],
        "generation_history": [{"prompt": "newer", "outputs": {"midi": "C:\\out\\other.mid"}}],
        "current": {"prompt": "current", "outputs": {"midi": "/x/SONG.mid"}}
    })");

    // Entries match on the last part of their path, ignoring case: both "/elsewhere/song.mid" and
    // "/x/SONG.mid" fit "Song.mid", and the current entry beats the history.
    EXPECT_EQ (readProjectMetadataEntry (midi).getProperty ("prompt", {}).toString(), "current");
    EXPECT_EQ (readProjectMetadataEntry (touch (temp.getChildFile ("other.mid"))).getProperty ("prompt", {}).toString(),
               "newer");
    EXPECT_TRUE (readProjectMetadataEntry (touch (temp.getChildFile ("none.mid"))).isVoid());

    // A changed file is read again on the next look-up.
    metadata.replaceWithText (R"({"current": {"prompt": "edited", "outputs": {"midi": "song.mid"}}})");
    // Moves the timestamp clearly ahead, since two writes in quick succession could otherwise
    // carry the same one.
    metadata.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10));
    EXPECT_EQ (readProjectMetadataEntry (midi).getProperty ("prompt", {}).toString(), "edited");

    // A caller's edit does not reach the shared index.
    auto copy = readProjectMetadataEntry (midi);
    // Stops the test here if the entry is not an object, as the next line dereferences the
    // pointer.
    ASSERT_NE (copy.getDynamicObject(), nullptr);
    copy.getDynamicObject()->setProperty ("prompt", "changed by caller");

    EXPECT_EQ (readProjectMetadataEntry (midi).getProperty ("prompt", {}).toString(), "edited");

    // Damaged metadata gives nothing.
    metadata.replaceWithText ("{\"current\": {\"outputs\": ");
    metadata.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (20));
    EXPECT_TRUE (readProjectMetadataEntry (midi).isVoid());
}

TEST (ProjectMetadata, CompanionAudio)
{
    testsupport::TempFolder temp;
    const auto midi = touch (temp.getChildFile ("song.mid"));

    EXPECT_EQ (findCompanionAudioFile (midi), juce::File());

    const auto flac = touch (temp.getChildFile ("song.flac"));
    EXPECT_EQ (findCompanionAudioFile (midi), flac);

    // The FLAC file is still there, so this shows that WAV is preferred when both exist.
    const auto wav = touch (temp.getChildFile ("song.wav"));
    EXPECT_EQ (findCompanionAudioFile (midi), wav);

    // The metadata's audio wins, by its path or by its name beside the MIDI file.
    const auto mastered = touch (temp.getChildFile ("song_master.wav"));
    temp.getChildFile ("project_metadata.json")
        .replaceWithText (R"({"current": {"outputs": {"midi": "song.mid", "audio": "D:\\gone\\song_master.wav"}}})");
    // The D: path does not exist here, so the match comes from the name "song_master.wav" beside
    // the MIDI file, ahead of the song.wav that is also present.
    EXPECT_EQ (findCompanionAudioFile (midi), mastered);

    EXPECT_EQ (findCompanionAudioFile (temp.getChildFile ("missing.mid")), juce::File());
}

TEST (ProjectMetadata, ContextFromMetadataThenReportThenName)
{
    testsupport::TempFolder temp;
    const auto midi = touch (temp.getChildFile ("trap_140bpm_Fsharpminor.mid"));
    // Only names the report; it is not written until the second block, so the first block has just
    // the file name to go on.
    const auto report = temp.getChildFile ("trap_140bpm_Fsharpminor_render_report.json");

    // Only the file name.
    {
        Context c;
        GenerationResult result;
        loadGenerationContextFromMetadata (midi, c.prompt, c.genre, c.key, c.scale, &result, &c.tempo);
        EXPECT_EQ (c.genre + "|" + c.key + "|" + c.scale + "|" + juce::String (c.tempo), "trap|F#|minor|140");
        EXPECT_EQ (result.genre, "trap");
    }

    // The report fills what the metadata leaves.
    report.replaceWithText (R"({"genre_normalized": "drill", "prompt_meta": {"bpm": 144.4, "key": "G"},
                                "renderer_path": " /r ", "instrument_patches": [1]})");
    {
        Context c;
        GenerationResult result;
        loadGenerationContextFromMetadata (midi, c.prompt, c.genre, c.key, c.scale, &result, &c.tempo);
        // The report's "drill" and "G" beat "trap" and "F#" from the name, and its 144.4 is
        // rounded to 144.
        EXPECT_EQ (c.genre + "|" + c.key + "|" + juce::String (c.tempo), "drill|G|144");
        EXPECT_EQ (result.rendererPath, "/r");
        EXPECT_TRUE (result.instrumentPatches.isArray());
    }

    // The metadata comes first; "auto" and a tempo out of range are not taken.
    temp.getChildFile ("project_metadata.json").replaceWithText (R"({"current": {
        "prompt": " dark trap ", "parsed": {"genre": "Auto", "bpm": 400, "key": "E", "scale": "phrygian"},
        "outputs": {"midi": "trap_140bpm_Fsharpminor.mid", "renderer_path": " /meta ", "instruments_used": ["a"],
                    "orchestral_stage_preset_resolved": " wide "}}})");
    {
        Context c;
        c.tempo = 0;
        GenerationResult result;
        loadGenerationContextFromMetadata (midi, c.prompt, c.genre, c.key, c.scale, &result, &c.tempo);
        EXPECT_EQ (c.prompt, "dark trap");
        // Each field falls through on its own: "Auto" and 400 are refused, so genre and tempo come
        // from the report, while key E and the scale come from the metadata.
        EXPECT_EQ (c.genre + "|" + c.key + "|" + c.scale + "|" + juce::String (c.tempo), "drill|E|phrygian|144");
        EXPECT_EQ (result.rendererPath, "/meta");
        EXPECT_EQ (result.orchestralStagePresetResolved, "wide");
        EXPECT_TRUE (result.instrumentsUsed.isArray());
    }

    // A tempo already set is never overwritten.
    Context kept;
    // Any nonzero tempo counts as set, even 1, which is lower than the 15 refused in a file name.
    // The call also shows that the result pointer may be null.
    kept.tempo = 1;
    loadGenerationContextFromMetadata (midi, kept.prompt, kept.genre, kept.key, kept.scale, nullptr, &kept.tempo);
    EXPECT_EQ (kept.tempo, 1);
}
