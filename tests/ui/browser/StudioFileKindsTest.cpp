/*
 * Checks the free functions behind the rows of the studio file list: the kind of a file, the
 * label, badge and colour of that kind, size and age texts, hidden paths and base names. Each test
 * walks a table of inputs and expected results, so a new rule usually means a new row. The kind
 * ties them together, because it is both the classifier's result and the index into the labels,
 * badges and colours. The files named here are not created, so results have to follow from the
 * paths alone.
 */
#include "ui/browser/StudioFileKinds.h"

#include <gtest/gtest.h>

namespace
{
const juce::File studio ("/home/u/studio");
} // namespace

TEST (StudioFileKinds, FilesAreClassifiedByExtensionThenFolderThenName)
{
    struct Case
    {
        const char* path;
        juce::File folder;
        int kind;
    };

    // An extension that is neither a project, a song nor audio gives allFiles. For audio, the
    // folders below the studio folder are tried from the top, so takes/exports/x.wav is a take; a
    // file outside, or with no studio folder given, is judged by its direct parent. The name
    // decides only when no folder matched, and importsAndVocals is what remains.
    const Case cases[] = {
        { "/home/u/studio/a.hxv", studio, projects },
        { "/home/u/studio/song.MIDI", studio, generatedSongs },
        { "/home/u/studio/notes.txt", studio, allFiles },
        { "/home/u/studio/mix_Master.WAV", studio, exportsAndMasters },
        { "/home/u/studio/song_live_mix.flac", studio, exportsAndMasters },
        { "/home/u/studio/a_mixdown_v2.ogg", studio, exportsAndMasters },
        { "/home/u/studio/lead_vocal.wav", studio, importsAndVocals },
        { "/home/u/studio/bass_stem.wav", studio, stemsAndTakes },
        { "/home/u/studio/take_2.wav", studio, importsAndVocals }, // "_take" needs the underscore
        { "/home/u/studio/takes/exports/x.wav", studio, stemsAndTakes },
        { "/home/u/studio/Stems/x.wav", studio, stemsAndTakes },
        { "/home/u/studio/old/recordings/x_master.wav", studio, importsAndVocals },
        { "/home/u/studio/old/x_master.wav", studio, exportsAndMasters },
        // Only the file's own name counts: a folder named like a stem changes nothing.
        { "/home/u/studio/x_take/lead.wav", studio, importsAndVocals },
        { "/elsewhere/exports/x.wav", studio, exportsAndMasters },
        { "/elsewhere/exports/old/x.wav", studio, importsAndVocals },
        { "/elsewhere/stems/x.wav", juce::File(), stemsAndTakes },
        { "/home/u/studio/.wav", studio, importsAndVocals },
    };

    for (const auto& c : cases)
    {
        // The expectation alone would print two numbers; the trace adds which path failed.
        SCOPED_TRACE (c.path);
        EXPECT_EQ (classifyStudioFile (juce::File (c.path), c.folder), c.kind);
    }
}

TEST (StudioFileKinds, LabelsBadgesAndColoursCoverEveryKindAndFallBackOutsideThem)
{
    // Position in these three lists is the kind's number, so reordering the kinds breaks the test
    // even when every text is still right.
    const juce::StringArray filters { "All Files", "Projects", "Exports & Masters", "Generated Songs", "Stems & Takes",
                                      "Imports & Vocals" };
    const juce::StringArray badges { "ALL", "PROJ", "MASTER", "SONG", "STEM", "AUDIO" };
    const juce::uint32 colours[] = { 0xff94a3b8, 0xff4e8df5, 0xff34d399, 0xff22d3ee, 0xffa78bfa, 0xfff59e0b };

    for (int kind = 0; kind < 6; ++kind)
    {
        EXPECT_EQ (kindFilterName (kind), filters[kind]);
        EXPECT_EQ (kindBadge (kind), badges[kind]);
        EXPECT_EQ (kindColour (kind).getARGB(), colours[kind]);
        EXPECT_EQ (clampStudioFileKind (kind), kind);
    }

    // Just below the range, just above it and far above. The name and colour fall back to those of
    // kind 0, but the badge reads FILE where kind 0 itself reads ALL.
    for (const int outside : { -1, 6, 99 })
    {
        EXPECT_EQ (kindFilterName (outside), "All Files");
        EXPECT_EQ (kindBadge (outside), "FILE");
        EXPECT_EQ (kindColour (outside).getARGB(), 0xff94a3b8u);
        EXPECT_EQ (clampStudioFileKind (outside), 0);
    }
}

TEST (StudioFileKinds, SizesAndAgesReadAsTheRowShowsThem)
{
    // Values sit on both sides of each unit change. Kilobytes are cut, not rounded: 1048575 / 1024
    // is 1023.999 and reads 1023 KB. Megabytes keep one decimal, so 5 * 1048576 + 524288 reads 5.5
    // MB.
    const std::pair<juce::int64, const char*> sizes[] = {
        { 0, "0 B" }, { 1023, "1023 B" }, { 1024, "1 KB" }, { 1048575, "1023 KB" }, { 1048576, "1.0 MB" },
        { 5 * 1048576 + 524288, "5.5 MB" },
    };

    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (formatFileSize (bytes), text) << bytes;

    // A fixed time in milliseconds keeps the ages exact however long the test takes.
    constexpr juce::int64 now = 1'700'000'000'000;
    // Ages are cut to whole units, so 6.9 days reads 6 days ago. A time in the future, here -30
    // seconds, counts as just now, and from seven days on the text is empty.
    const std::pair<double, const char*> ages[] = {
        { -30.0, "Just now" }, { 59.0, "Just now" }, { 60.0, "1 min ago" },   { 3599.0, "59 min ago" },
        { 3600.0, "1 hr ago" }, { 86399.0, "23 hr ago" }, { 86400.0, "Yesterday" }, { 6.9 * 86400.0, "6 days ago" },
        { 7.0 * 86400.0, "" },  { 400.0 * 86400.0, "" },
    };

    for (const auto& [seconds, text] : ages)
        EXPECT_EQ (formatRelativeAge (now - (juce::int64) (seconds * 1000.0), now), text) << seconds;
}

TEST (StudioFileKinds, PrivateFoldersAndDotFilesAreHiddenButUnderscoreFilesAreNot)
{
    // A leading dot hides a file or whatever lies below such a folder. A leading underscore does
    // so only for folders, and an underscore inside a name, as in b_c, has no effect.
    const std::pair<const char*, bool> paths[] = {
        { "", false },           { "a.wav", false },        { "_notes.wav", false }, { ".hidden.wav", true },
        { "_backup/x.wav", true }, { "a/.cache/x.wav", true }, { "a/b_c/x.wav", false }, { "a/b/_x.wav", false },
    };

    for (const auto& [path, hidden] : paths)
        EXPECT_EQ (isHiddenRelativePath (path), hidden) << path;

    EXPECT_EQ (fileNameFromPath ("C:\\out\\Song.MID"), "Song.MID");
    EXPECT_EQ (fileNameFromPath ("/out/a\\b/song.mid"), "song.mid");
    EXPECT_EQ (fileNameFromPath ("plain.mid"), "plain.mid");
    EXPECT_EQ (studioBaseName (juce::File ("/a.b/song")), "song");
    // The dot that starts a name is not taken for an extension, or the base name would be empty.
    EXPECT_EQ (studioBaseName (juce::File ("/x/.hidden")), ".hidden");
    // Only the last extension goes, so the inner dot stays.
    EXPECT_EQ (studioBaseName (juce::File ("/x/a.b.wav")), "a.b");
}

TEST (StudioFileKinds, FoldersBelowTheStudioFolderDecideBeforeNames)
{
    const juce::File base ("/tmp/studio");

    struct Case
    {
        juce::File file;
        int kind;
    };

    // The kinds are written as numbers here, unlike the named ones in the first table, so a
    // renumbering shows up.
    const Case cases[] = {
        { base.getChildFile ("song.hxv"), 1 },
        { base.getChildFile ("song.MID"), 3 },
        { base.getChildFile ("notes.txt"), 0 },
        { base.getChildFile ("beat_master.wav"), 2 },
        { base.getChildFile ("beat_Live_Mix.flac"), 2 },
        { base.getChildFile ("beat_comp_master.wav"), 2 },
        { base.getChildFile ("a_mixdown_v2.wav"), 2 },
        { base.getChildFile ("bass_stem.wav"), 4 },
        { base.getChildFile ("vox_take3.wav"), 4 },
        { base.getChildFile ("drums.wav"), 5 },
        { base.getChildFile ("exports/drums.wav"), 2 },
        { base.getChildFile ("stems/beat_master.wav"), 4 },
        { base.getChildFile ("imports/beat_master.wav"), 5 },
        { base.getChildFile ("song/recordings/deep/beat_master.wav"), 5 }, // the first matching folder
        { base.getChildFile ("exports/takes/drums.wav"), 2 },
        { juce::File ("/elsewhere/exports/drums.wav"), 2 },                // outside: its own folder
        { juce::File ("/elsewhere/exports/more/drums.wav"), 5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (classifyStudioFile (c.file, base), c.kind) << c.file.getFullPathName();
}
