/*
 * Checks how instrument ids are split into prefix and path, which instrument paths count as
 * relative to a project, and how file paths are written to and read from a project file. Only the
 * relative-path test creates files, because a bare name is judged by what lies in the project
 * folder.
 */
#include "project/ProjectFilePaths.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST (ProjectFilePaths, SplitInstrumentPath)
{
    struct SplitCase
    {
        const char* id;
        bool splits;
        const char* prefix;
        const char* path;
    };
    // The prefix keeps its colon, is matched with case, and needs something after it: "sf2:" alone
    // and "SF2:piano.sf2" are both refused.
    const SplitCase cases[] = {
        { "sample:/a/kick.wav", true, "sample:", "/a/kick.wav" },
        { "sf2:Piano", true, "sf2:", "Piano" },
        { "sfz:strings/violin.sfz", true, "sfz:", "strings/violin.sfz" },
        { "multisample:strings/Violins", true, "multisample:", "strings/Violins" },
        { "sf2:", false, "", "" },
        { "SF2:piano.sf2", false, "", "" },
        { "gm_program:1", false, "", "" },
        { "default_sine", false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The marker text shows that a refused id leaves the prefix argument as the caller had it.
        juce::String prefix = "unchanged", path = "unchanged";
        EXPECT_EQ (Project::splitInstrumentPath (c.id, prefix, path), c.splits);

        if (c.splits)
        {
            EXPECT_EQ (prefix, juce::String (c.prefix));
            EXPECT_EQ (path, juce::String (c.path));
        }
        else
        {
            EXPECT_EQ (prefix, "unchanged");
        }
    }
}

TEST (ProjectFilePaths, RelativeInstrumentPath)
{
    testsupport::TempFolder temp;
    temp.getChildFile ("Grand").create();
    temp.getChildFile ("Violins").createDirectory();

    // An inner slash of either kind or a sound file ending is enough, with case and outer spaces
    // ignored and no such file needed on disk.
    const std::pair<const char*, bool> cases[] = {
        { "", false },
        { "/abs/piano.sf2", false },
        { "Grand", true },           // the file exists beside the project
        { "Violins", true },         // a multisample folder beside the project
        { "Piano Preset", false },   // a bare preset name
        { "sub/preset", true },
        { "sub\\preset", true },
        { "  strings.SFZ ", true },
        { "kick.aiff", true },
        { "notes.txt", false },
    };

    for (auto [path, expected] : cases)
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (Project::isRelativeInstrumentPath (path, temp.getFolder()), expected);
    }
}

TEST (ProjectFilePaths, FileFormIsRelativeOnlyInsideTheProjectFolder)
{
    const juce::File folder ("/music/projects/song");
    EXPECT_EQ (Project::makeFilePath ("/music/projects/song/audio/take.wav", folder), "audio/take.wav");
    EXPECT_EQ (Project::makeFilePath ("/music/samples/kick.wav", folder), "/music/samples/kick.wav");
    EXPECT_EQ (Project::makeFilePath ("/usr/share/sounds/sf2/FluidR3_GM.sf2", folder),
               "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    // The neighbour folder starts with the same text as the project folder, so a plain comparison
    // of the beginning would wrongly make this path relative.
    EXPECT_EQ (Project::makeFilePath ("/music/projects/song-b/x.wav", folder), "/music/projects/song-b/x.wav");
    // Paths that lead out of the folder are still read: two steps up from /music/projects/song is
    // /music.
    EXPECT_EQ (Project::resolveStoredPath ("../../samples/kick.wav", folder), "/music/samples/kick.wav");
    EXPECT_EQ (Project::resolveStoredPath ("/abs/x.wav", folder), "/abs/x.wav");
    EXPECT_EQ (Project::resolveStoredPath ("", folder), "");
}
} // namespace
