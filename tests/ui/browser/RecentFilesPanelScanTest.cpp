/*
 * Runs RecentFilesPanel::scanStudioFolder on real files in a temporary folder, without building a
 * panel. The scan() helper passes one ScanCache for the whole test, so a later scan is compared
 * with the one before it: an unchanged listing comes back with changed false and no entries,
 * unless the scan is forced. Files get explicit ages because the listing runs newest first, and
 * many checks read entries by index. The last tests add symbolic links and walk limits, and look
 * at walkNote for the reason a walk ended early.
 */
#include "ui/browser/RecentFilesPanel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// A new fixture is built for each test, so the cache starts empty and the studio folder does not
// exist until the first write() creates it.
class RecentFilesPanelScanTest : public ::testing::Test
{
protected:
    /** A file with its modification time that many seconds before a fixed moment. */
    juce::File write (const juce::String& relativePath, int secondsAgo = 0, const juce::String& content = "x")
    {
        const auto file = studio.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        // Set after the content, since writing the content would stamp the file with the present
        // time. A negative secondsAgo gives a time after base, so -100 is newer than any file
        // written with 0 or more.
        file.setLastModificationTime (base - juce::RelativeTime::seconds (secondsAgo));
        return file;
    }

    // The result depends on the earlier scans of the same test, because they share the cache. A
    // default-constructed folder stands for studio.
    RecentFilesPanel::ScanResult scan (bool force = false, const juce::File& folder = {})
    {
        return RecentFilesPanel::scanStudioFolder (folder == juce::File() ? studio : folder, cache, force);
    }

    // Keeps the order of the entries, so comparing against a StringArray checks the sorting as
    // well as the content.
    static juce::StringArray names (const RecentFilesPanel::ScanResult& result)
    {
        juce::StringArray out;

        for (const auto& entry : result.entries)
            out.add (entry.file.getFileName());

        return out;
    }

    // Must stay above studio, whose initialiser uses it: members are built in declaration order.
    testsupport::TempFolder temp;
    juce::File studio = temp.getChildFile ("studio");
    std::shared_ptr<RecentFilesPanel::ScanCache> cache = std::make_shared<RecentFilesPanel::ScanCache>();
    // Taken once per test, so ages are exact relative to each other. The hour of distance keeps
    // files with negative ages, down to -300 seconds here, in the past.
    const juce::Time base = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
};
} // namespace

TEST_F (RecentFilesPanelScanTest, ListsTheNewest250OfEverythingItCountsAndNothingPrivate)
{
    // Ages 0 to 299 make f000 the newest and f299 the oldest. The 250 entries kept therefore end
    // with f249, while totalCount still says 300.
    for (int i = 0; i < 300; ++i)
        write ("batch/f" + juce::String (i).paddedLeft ('0', 3) + ".wav", i);

    // These are newer than the whole batch, so one that slipped in would head the list instead of
    // vanishing behind the 250th entry.
    write ("_backup/x.wav", -100);
    write ("deep/.cache/y.wav", -100);
    write (".hidden.wav", -100);
    write ("notes.txt", -100);

    const auto result = scan();
    EXPECT_TRUE (result.changed);
    EXPECT_EQ (result.totalCount, 300);
    ASSERT_EQ (result.entries.size(), 250);
    EXPECT_EQ (result.entries.getFirst().file.getFileName(), "f000.wav");
    EXPECT_EQ (result.entries.getLast().file.getFileName(), "f249.wav");

    // A name that starts with "_" is private only as a folder, and extensions count in any case.
    write ("_notes.wav", -200);
    // At -300 this is newer than _notes.wav at -200, so it comes first. The two files raise the
    // total from 300 to 302.
    write ("LOUD_MASTER.WAV", -300);
    const auto again = scan();
    EXPECT_EQ (again.totalCount, 302);
    EXPECT_EQ (names (again)[0], "LOUD_MASTER.WAV");
    EXPECT_EQ (names (again)[1], "_notes.wav");
}

TEST_F (RecentFilesPanelScanTest, ASongsPreviewRenderIsHiddenButItsMastersStemsAndFoldersAreNot)
{
    // Seven files are written and five listed: song.wav and Song.WAV drop out because song.mid
    // lies beside them. sub/song.wav has no such neighbour and stays.
    write ("song.mid", 10);
    write ("song.wav", 1);
    write ("song_master.wav", 2);
    write ("song_vocal.wav", 3);
    write ("song.flac", 4);
    write ("sub/song.wav", 5);
    write ("Song.WAV", 6); // the same name in other letters is the same song's render

    EXPECT_EQ (names (scan()), juce::StringArray ({ "song_master.wav", "song_vocal.wav", "song.flac", "song.wav", "song.mid" }));
    // Forced because nothing changed since the scan above, which would otherwise give no entries
    // to index. Entry 3 is the file aged 5 seconds, after those aged 2, 3 and 4.
    EXPECT_EQ (scan (true).entries[3].folder, "sub");
}

TEST_F (RecentFilesPanelScanTest, OrdersNewestFirstWithTiesByPath)
{
    // With equal times only the path decides. "B.wav" before "a.wav" shows that capitals sort
    // ahead of small letters.
    write ("b.wav", 5);
    write ("B.wav", 5);
    write ("a.wav", 5);
    write ("newest.hxv", 0);

    EXPECT_EQ (names (scan()), juce::StringArray ({ "newest.hxv", "B.wav", "a.wav", "b.wav" }));
}

TEST_F (RecentFilesPanelScanTest, AnUnchangedListingIsReportedWithoutEntriesAndChangesRebuildOnlyWhatMoved)
{
    const auto song = write ("song.mid", 20);
    write ("lead.wav", 10);
    // The report belongs to song.mid through its base name, so the score appears on entry 1: the
    // song is 20 seconds old, lead.wav 10.
    const auto report = studio.getChildFile ("song_render_report.json");
    report.replaceWithText (R"({"audio_analysis": {"genre_match_score": 0.25}})");

    const auto first = scan();
    ASSERT_EQ (first.entries.size(), 2);
    EXPECT_DOUBLE_EQ (first.entries[1].genreMatchScore, 0.25);

    const auto unchanged = scan();
    EXPECT_FALSE (unchanged.changed);
    EXPECT_TRUE (unchanged.entries.isEmpty());

    const auto forced = scan (true);
    EXPECT_TRUE (forced.changed);
    EXPECT_EQ (names (forced), names (first));

    // The cached entry of the audio file is reused: a mark put on it in the cache survives.
    cache->entries[studio.getChildFile ("lead.wav").getFullPathName().toStdString()].entry.displayName = "cached";
    report.replaceWithText (R"({"audio_analysis": {"genre_match_score": 0.755}})"); // a new size: stamps count whole seconds
    // Neither listed file was touched, yet the new report alone makes the result changed. Only
    // song.mid is read again.
    const auto reportChanged = scan();
    ASSERT_TRUE (reportChanged.changed);
    EXPECT_EQ (reportChanged.entries[0].displayName, "cached");
    EXPECT_DOUBLE_EQ (reportChanged.entries[1].genreMatchScore, 0.755);

    // New metadata rebuilds every entry.
    studio.getChildFile ("project_metadata.json")
        .replaceWithText (R"({"current": {"outputs": {"midi": "C:\\out\\Song.MID"}, "prompt": "  night drive  ", "seed": 7}})");
    // "Lead" in place of the "cached" mark proves that lead.wav was rebuilt too. The path
    // C:\out\Song.MID reaches song.mid by its last part with case ignored, and the prompt loses
    // its outer spaces.
    const auto withMetadata = scan();
    ASSERT_TRUE (withMetadata.changed);
    EXPECT_EQ (withMetadata.entries[0].displayName, "Lead");
    EXPECT_EQ (withMetadata.entries[1].prompt, "night drive");
    EXPECT_EQ (withMetadata.entries[1].seed, 7);
    juce::ignoreUnused (song);
}

TEST_F (RecentFilesPanelScanTest, LaterMetadataRecordsWinAndApplyToTheFileNameInAnyFolder)
{
    write ("song.mid", 3);
    write ("older/SONG.mid", 4);
    write ("other.mid", 5);
    // The record whose outputs is not an object has to be passed over without spoiling the records
    // around it.
    studio.getChildFile ("project_metadata.json").replaceWithText (R"({
        "history": [{"outputs": {"midi": "/x/song.mid"}, "prompt": "first", "seed": 1,
                     "parsed": {"genre": "jazz", "bpm": 90.6, "key": "A minor"}},
                    {"outputs": {"midi": "/x/other.mid"}, "prompt": "other", "seed": 2.9,
                     "parsed": {"genre": "auto", "bpm": 100}}],
        "generation_history": [{"outputs": "not an object", "prompt": "skipped"}],
        "current": {"outputs": {"midi": "/y/Song.MID"}, "prompt": "", "generated_at": " today ",
                    "parsed": {"genre": "trap"}}
    })");

    const auto result = scan();
    ASSERT_EQ (result.entries.size(), 3);

    // Entries 0 and 1 are song.mid and older/SONG.mid, aged 3 and 4 seconds; both match Song.MID
    // by file name alone.
    for (int i : { 0, 1 })
    {
        SCOPED_TRACE (i);
        const auto& song = result.entries.getReference (i);
        // The winning record replaces the earlier one whole. Its empty prompt and absent seed, bpm
        // and key do not fall back to "first", 1, 90.6 and "A minor".
        EXPECT_EQ (song.prompt, "");
        EXPECT_EQ (song.seed, 0);
        EXPECT_EQ (song.genre, "trap");
        EXPECT_EQ (song.generatedAt, "today");
        EXPECT_EQ (song.bpm, 0);
        EXPECT_EQ (song.key, "");
    }

    const auto& other = result.entries.getReference (2);
    EXPECT_EQ (other.prompt, "other");
    // The seed 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ (other.seed, 2);
    EXPECT_EQ (other.genre, "other"); // from the name: "auto" is no genre
    EXPECT_EQ (other.bpm, 100);
}

TEST_F (RecentFilesPanelScanTest, SwitchingFoldersRebuildsAndAMissingFolderGivesAnEmptyChangedResult)
{
    write ("a.wav");
    const auto otherFolder = temp.getChildFile ("other");
    otherFolder.getChildFile ("b.wav").create();

    EXPECT_EQ (names (scan()), juce::StringArray ({ "a.wav" }));
    // Marks the only cached entry. Had it outlived the switch to the other folder and back, the
    // name below would be "cached" and not "A".
    cache->entries.begin()->second.entry.displayName = "cached";
    EXPECT_EQ (names (scan (false, otherFolder)), juce::StringArray ({ "b.wav" }));
    const auto back = scan (false, studio);
    ASSERT_TRUE (back.changed);
    EXPECT_EQ (back.entries[0].displayName, "A");

    const auto missing = scan (false, temp.getChildFile ("gone"));
    // changed has to be true here, or a caller could not tell an emptied listing from an unchanged
    // one, which carries no entries either.
    EXPECT_TRUE (missing.changed);
    EXPECT_TRUE (missing.entries.isEmpty());
    EXPECT_EQ (missing.totalCount, 0);
}

TEST_F (RecentFilesPanelScanTest, AStopRequestEndsTheWalkWithAnUnchangedResult)
{
    for (int i = 0; i < 20; ++i)
        write ("f" + juce::String (i) + ".wav", i);

    // The callback answers no three times and yes on the fourth call. A final count of 4 shows
    // that it is not asked again after the yes. Even a forced scan then hands out none of the
    // files it had met.
    int asked = 0;
    const auto result = RecentFilesPanel::scanStudioFolder (studio, cache, true, [&asked] { return ++asked > 3; });
    EXPECT_FALSE (result.changed);
    EXPECT_TRUE (result.entries.isEmpty());
    EXPECT_EQ (asked, 4);
}

namespace
{
// The target is stored as given, so a relative one such as ".." is resolved from the folder
// holding the link, not from the working directory.
juce::File link (const juce::File& at, const juce::String& target)
{
    at.getParentDirectory().createDirectory();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a file.
    EXPECT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
    return at;
}
} // namespace

// Links to /, to a folder outside and back up leave nothing of the outside listed and nothing twice;
// a link to a folder inside lists its files once.
TEST_F (RecentFilesPanelScanTest, LinksAreFollowedOnlyInsideTheStudioFolderAndEachFolderOnce)
{
    write ("a.wav", 1);
    write ("sub/b.wav", 2);
    const auto outside = temp.getChildFile ("outside");
    outside.getChildFile ("private").createDirectory();
    outside.getChildFile ("private/secret.wav").replaceWithText ("x");
    outside.getChildFile ("x.wav").replaceWithText ("x");

    link (studio.getChildFile ("root"), "/");
    link (studio.getChildFile ("elsewhere"), outside.getFullPathName());
    link (studio.getChildFile ("up"), "..");
    link (studio.getChildFile ("sub/loop"), "..");
    link (studio.getChildFile ("alias"), "sub");
    // From sub/deeper, "../.." is the studio folder itself, which makes a loop across two levels.
    link (studio.getChildFile ("sub/deeper/back"), "../..");
    link (studio.getChildFile ("borrowed.wav"), outside.getChildFile ("x.wav").getFullPathName());
    link (studio.getChildFile ("dangling.wav"), "nothing-here.wav");

    const auto result = scan (true);
    // An empty note shows that the loops were recognised as such and not merely cut short by a
    // limit.
    EXPECT_TRUE (result.walkNote.isEmpty()) << result.walkNote;
    EXPECT_EQ (result.totalCount, 2);
    auto listed = names (result);
    listed.sort (false);
    EXPECT_EQ (listed, juce::StringArray ({ "a.wav", "b.wav" }));

    for (const auto& entry : result.entries)
        EXPECT_TRUE (StudioFolderWalk::isInside (studio, entry.file)) << entry.file.getFullPathName();
}

TEST_F (RecentFilesPanelScanTest, AWalkThatReachesALimitListsWhatItFoundAndSaysWhy)
{
    // Files at depths 0..5 below the studio folder.
    juce::String path;
    // path grows after each write, so level0.wav lies in the studio folder itself and level5.wav
    // in d0/d1/d2/d3/d4.
    for (int depth = 0; depth <= 5; ++depth)
    {
        write (path + "level" + juce::String (depth) + ".wav", depth);
        path << "d" << depth << "/";
    }

    struct Case
    {
        const char* name;
        StudioWalkLimits limits;
        int listed;
        const char* note;
    };
    // The limits are depth, number of items and time. Depth 2 admits level0 to level2, hence 3
    // files. Folders use up the item count too, so 4 items yield only 2 files. A time limit of -1
    // has passed before the walk starts, so the result does not depend on the machine's speed.
    const Case cases[] = {
        { "deep", { 2, 100000, 60000 }, 3, "Folders more than 2 levels deep were not searched." },
        { "many", { 24, 4, 60000 }, 2, "The search stopped after 4 files and folders; some files are not listed." },
        { "long", { 24, 100000, -1 }, 0, "The search stopped after 0 s; some files are not listed." },
        { "within every limit", {}, 6, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own cache, so none starts from the listing of the case before.
        const auto result = RecentFilesPanel::scanStudioFolder (studio, std::make_shared<RecentFilesPanel::ScanCache>(), true,
                                                                {}, c.limits);
        // Reaching a limit still delivers what was found as a changed result, unlike a stop
        // request.
        EXPECT_TRUE (result.changed);
        EXPECT_EQ (result.entries.size(), c.listed);
        EXPECT_EQ (result.walkNote, c.note);
    }
}
