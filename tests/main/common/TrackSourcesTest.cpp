/*
 * Checks the helpers that judge a track's source string, turn an audio file's path into a track
 * name and copy audio into a project's imports folder. The first two groups are pure tables of
 * strings and need no files. The last one works on real files in a temporary folder, because free
 * names and failed copies depend on what is already on disk.
 */
#include "main/common/TrackSources.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (TrackSources, InstrumentAndSampleSourcesAreToldApart)
{
    struct Case
    {
        const char* source;
        bool instrument, sample;
    };

    // Prefixes and extensions match in any letter case, and blanks around them are ignored. No row
    // is both kinds, and some are neither: a General MIDI program, a pad kit and an empty string.
    // A bare file name such as "voice.mp3" counts as a sample by its extension alone.
    const Case cases[] = {
        { "Sample:Kick.WAV", false, true },
        { "  sample:  loops/break.flac ", false, true },
        { "/kits/drums.sfz", true, false },
        { "VST3:Synth", true, false },
        { "analog:warm pad", true, false },
        { "expansion:Deep House/Keys", true, false },
        { "/sf/Piano.SF2", true, false },
        { "gm_program:33", false, false },
        { "mpc_pads", false, false },
        { "voice.mp3", false, true },
        { "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        EXPECT_EQ (isInstrumentSource (c.source), c.instrument);
        EXPECT_EQ (isAudioSampleSource (c.source), c.sample);
        // The other arguments stay the same for all rows, so the answer can change with the source
        // alone and must agree with the instrument column.
        EXPECT_EQ (keepsExplicitInstrumentSource ("Drums", "drums", 0, true, c.source), c.instrument);
    }
}

TEST (TrackSources, TrackNamesFromAudioFiles)
{
    // Underscores and dashes become single blanks, and backslash paths are split like any others.
    // A name with nothing left after that gets the fallback. Long names are cut at 36 characters
    // even inside a word, so "and" ends as "a".
    const std::pair<const char*, const char*> cases[] = {
        { "/music/my_great-track__final.wav", "my great track final" },
        { "C:\\Users\\me\\Drum_Loop.wav", "Drum Loop" },
        { "/music/.wav", "Audio Track" },
        { "/music/___.wav", "Audio Track" },
        { "/music/no extension", "no extension" },
        { "/x/a_very_long_file_name_that_goes_on_and_on_forever.wav", "a very long file name that goes on a" },
    };

    for (const auto& [path, expected] : cases)
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (trackNameFromAudioFile (path), expected);
    }
}

TEST (TrackSources, ImportsGetFreeNamesInTheImportsFolder)
{
    testsupport::TempFolder temp;
    const auto source = temp.getChildFile ("samples/kick.wav");
    source.getParentDirectory().createDirectory();
    ASSERT_TRUE (source.replaceWithText ("RIFF"));
    // The folder is not created here: the first copy has to make it, parents included.
    const auto imports = temp.getChildFile ("output/imports");

    const auto first = copyAudioIntoImports (source.getFullPathName(), imports, true);
    // The same source copied again gets a new numbered name. Identical content is not recognised,
    // and the earlier copy is not overwritten.
    const auto second = copyAudioIntoImports (source.getFullPathName(), imports, true);
    EXPECT_EQ (first, imports.getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (second, imports.getChildFile ("kick_1.wav").getFullPathName());
    EXPECT_EQ (juce::File (second).loadFileAsString(), "RIFF");

    // Already inside, not asked to copy, or not there: the path comes back as it was.
    EXPECT_EQ (copyAudioIntoImports (first, imports, true), first);
    EXPECT_EQ (copyAudioIntoImports (source.getFullPathName(), imports, false), source.getFullPathName());
    const auto missing = temp.getChildFile ("gone.wav").getFullPathName();
    EXPECT_EQ (copyAudioIntoImports (missing, imports, true), missing);

    // A folder that cannot be made: the copy fails with an empty path.
    const auto blocker = temp.getChildFile ("file_not_folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // An empty path is the sign of failure, distinct from the unchanged path that means no copy
    // was needed.
    EXPECT_EQ (copyAudioIntoImports (source.getFullPathName(), blocker.getChildFile ("imports"), true), juce::String());
}
