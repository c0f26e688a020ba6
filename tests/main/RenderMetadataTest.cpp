/*
 * Tests how the files beside a rendered MIDI file are used to find its mastered audio and the
 * settings it was made with. The audio search tries the path in the render report, then that file
 * name in the MIDI file's folder, then audio files sharing the MIDI file's name. The metadata
 * reader takes values from the project metadata first and fills gaps from the render report. The
 * tests write small files into a temporary folder and read back what was found.
 */
#include "main/RenderMetadata.h"

#include "backend/GenerationResult.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Creates the file and returns it, so the call can be used inside an expression. The content is no
// real audio or MIDI, so the lookups tested here must get by without decoding it.
juce::File touch (const juce::File& file)
{
    file.replaceWithText ("x");
    return file;
}
} // namespace

TEST (RenderMetadataTest, MasteredAudioPrefersTheReportThenItsNameBesideThenTwinsInOrder)
{
    struct Case
    {
        const char* label;
        const char* reportAudio; // "" for no report; "{dir}" is the folder
        std::vector<const char*> present;
        const char* expected;    // "" for none
    };
    // Where several twins are present the expected one is not listed first, so the order of
    // creation cannot decide. A report path that no longer exists is reduced to its file name, and
    // if that is missing too the twins are tried.
    const Case cases[] = {
        { "report names an existing file", "{dir}/mastered.wav", { "mastered.wav", "song.wav" }, "mastered.wav" },
        { "report path gone, name beside the MIDI", "/gone/elsewhere/mastered.wav", { "mastered.wav", "song.wav" }, "mastered.wav" },
        { "report names nothing there, flac twin", "/gone/missing.wav", { "song.flac" }, "song.flac" },
        { "wav wins over flac", "", { "song.flac", "song.wav" }, "song.wav" },
        { "wave before flac", "", { "song.flac", "song.wave" }, "song.wave" },
        { "aif last", "", { "song.aif" }, "song.aif" },
        { "nothing", "", {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new folder for each row, so files from one case cannot be found by the next.
        testsupport::TempFolder temp;
        const auto dir = temp.getFolder();
        const auto midi = touch (dir.getChildFile ("song.mid"));

        for (const auto* name : c.present)
            touch (dir.getChildFile (name));

        // Rows with an empty path write no report at all, which tests the search by name alone.
        if (juce::String (c.reportAudio).isNotEmpty())
            dir.getChildFile ("song_render_report.json")
                .replaceWithText (R"({"outputs": {"audio": ")"
                                  + juce::String (c.reportAudio).replace ("{dir}", dir.getFullPathName()) + "\"}}");

        const auto found = findSiblingMasteredAudio (midi);
        EXPECT_EQ (found, juce::String (c.expected).isEmpty() ? juce::String() : dir.getChildFile (c.expected).getFullPathName());
    }

    // A MIDI file in a folder that does not exist gives an empty path, not an error.
    EXPECT_TRUE (findSiblingMasteredAudio (juce::File ("/no/such/song.mid")).isEmpty());
}

TEST (RenderMetadataTest, ReadsTheMetadataEntryFirstAndTheReportForGaps)
{
    testsupport::TempFolder temp;
    const auto dir = temp.getFolder();
    const auto midi = touch (dir.getChildFile ("take_1.mid"));
    // Both entries name take_1.mid, one by a Windows path and one by a Unix path, but the prompt
    // expected below is the current entry's, not the older one's.
    dir.getChildFile ("project_metadata.json").replaceWithText (R"({
        "history": [ {"prompt": "old", "parsed": {"genre": "jazz"}, "outputs": {"midi": "C:\\out\\take_1.mid"}} ],
        "current": {"prompt": "dusty beat", "parsed": {"genre": "auto", "bpm": 92.4, "key": "A", "scale": "minor"},
                    "outputs": {"midi": "/x/take_1.mid", "renderer_path": "/r/fluid.sf2"}}})");
    // The report repeats the prompt and key with other values, which must lose, and adds a genre,
    // a stage preset and patches that the metadata entry lacks.
    dir.getChildFile ("take_1_render_report.json").replaceWithText (R"({
        "prompt": "ignored", "genre": "lofi", "key": "C", "orchestral_stage_preset_resolved": "hall",
        "instrument_patches": [ {"role": "bass"} ], "prompt_meta": {"bpm": 140}})");

    RenderMetadata metadata;
    GenerationResult result;
    ASSERT_TRUE (readRenderMetadata (midi, metadata, &result));

    EXPECT_EQ (metadata.prompt, "dusty beat");
    EXPECT_EQ (metadata.genre, "lofi") << "an \"auto\" genre is not taken";
    // 92.4 becomes the whole number 92, and the report's 140 is not used because the metadata
    // entry has a tempo.
    EXPECT_EQ (metadata.tempo, 92);
    EXPECT_EQ (metadata.key, "A");
    EXPECT_EQ (metadata.mode, "minor");
    EXPECT_EQ (result.rendererPath, "/r/fluid.sf2");
    EXPECT_EQ (result.orchestralStagePresetResolved, "hall");
    EXPECT_TRUE (result.instrumentPatches.isArray());
    // The optional result receives the genre that was finally chosen, the same as in the metadata.
    EXPECT_EQ (result.genre, "lofi");
}

TEST (RenderMetadataTest, BadOrMissingFilesGiveNothing)
{
    testsupport::TempFolder temp;
    const auto midi = touch (temp.getFolder().getChildFile ("a.mid"));
    RenderMetadata metadata;

    // No metadata and no report yet. Next come a report cut off in the middle and metadata that is
    // valid JSON but an array where an object is needed.
    EXPECT_FALSE (readRenderMetadata (midi, metadata));
    temp.getFolder().getChildFile ("a_render_report.json").replaceWithText ("[1, 2");
    temp.getFolder().getChildFile ("project_metadata.json").replaceWithText ("[]");
    EXPECT_FALSE (readRenderMetadata (midi, metadata));
    // After the failed reads the tempo is still 0 and the prompt empty, so no half-read values are
    // left behind.
    EXPECT_EQ (metadata.tempo, 0);
    EXPECT_TRUE (metadata.prompt.isEmpty());
}
