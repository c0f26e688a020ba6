/*
 * Checks how a file's path, content, render report and cached metadata become a FileEntry, and how
 * that entry reads as a detail line and a tooltip. No panel is created: the tests call static
 * functions, so nothing has to be waited for. The fixture writes a file and hands makeFileEntry a
 * fixed clock, which keeps the age text the same on every run. The cache lives as long as the
 * test, so metadata has to be put in before the entry is made.
 */
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/RecentFilesPanel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A fixed "now" in milliseconds. Entries are dated 120,000 ms earlier, which gives "2 min ago"
// whenever the test runs.
constexpr juce::int64 now = 1'700'000'000'000;

class RecentFilesPanelEntryTest : public ::testing::Test
{
protected:
    // Writes the file, with any folders it needs, and builds its entry. The modification time
    // passed on is invented and the one on disk is not used; the size is real, so the default
    // content "x" gives "1 B".
    RecentFilesPanel::FileEntry entryFor (const juce::String& relativePath, const juce::String& content = "x")
    {
        const auto file = studio.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return RecentFilesPanel::makeFileEntry (file, studio, now - 120'000, file.getSize(), cache, now);
    }

    testsupport::TempFolder temp;
    juce::File studio = temp.getChildFile ("studio");
    RecentFilesPanel::ScanCache cache;
};
} // namespace

TEST_F (RecentFilesPanelEntryTest, NamesGiveTitlesGenresTemposAndKeys)
{
    struct Case
    {
        const char* path;
        const char* title;
        const char* genre;
        int bpm;
        const char* key;
        const char* folder;
    };

    // In the first row underscores become spaces, the genre is the text before the tempo, and
    // "Gsharp" is read as G#. The digits must come before "bpm", in either case, so "bpm120" gives
    // 0. A number too large for an int stops at 2147483647, and the audio rows have no genre.
    const Case cases[] = {
        { "My_Song_120bpm_Gsharpminor.mid", "My Song 120bpm Gsharpminor", "My Song", 120, "G# minor", "" },
        { "2024_idea.mid", "2024 idea", "Unknown", 0, "", "" },
        { "drums_bpm120.mid", "Drums bpm120", "drums", 0, "", "" },
        { "trap__dark.mid", "Trap  dark", "trap  dark", 0, "", "" },
        { "beats/loop_95BPM_Cmajor.wav", "Loop 95BPM Cmajor", "", 95, "C major", "beats" },
        { "a/b/idea_99999999999bpm.wav", "Idea 99999999999bpm", "", 2147483647, "", "a/b" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto entry = entryFor (c.path);
        EXPECT_EQ (entry.displayName, c.title);
        EXPECT_EQ (entry.genre, c.genre);
        EXPECT_EQ (entry.bpm, c.bpm);
        EXPECT_EQ (entry.key, c.key);
        EXPECT_EQ (entry.folder, c.folder);
        EXPECT_EQ (entry.ageText, "2 min ago");
        EXPECT_EQ (entry.sizeText, "1 B");
    }
}

TEST_F (RecentFilesPanelEntryTest, ProjectsReadTheirGenerationAndElseSayProject)
{
    const auto full = entryFor ("full.hxv", R"(<PROJECT><GENERATION prompt="  a very long prompt )"
                                            + juce::String::repeatedString ("x", 100)
                                            + R"(" genre=" lofi " key="D minor" bpm="88"/></PROJECT>)");
    EXPECT_TRUE (full.isProject);
    EXPECT_EQ (full.kind, (int) projects);
    // Without its leading spaces the prompt is 119 characters long (19 of text and 100 of "x"),
    // and the entry keeps 70.
    EXPECT_EQ (full.prompt.length(), 70);
    EXPECT_TRUE (full.prompt.startsWith ("a very long prompt"));
    EXPECT_EQ (full.genre, "lofi");
    EXPECT_EQ (full.key, "D minor");
    EXPECT_EQ (full.bpm, 88);

    // "auto" and 0 count as not given: the genre falls back to "Project" and the tempo to the 90
    // in the file name.
    const auto autoGenre = entryFor ("take_90bpm.hxv", R"(<PROJECT><GENERATION genre="auto" bpm="0"/></PROJECT>)");
    EXPECT_EQ (autoGenre.genre, "Project");
    EXPECT_EQ (autoGenre.bpm, 90);

    // Text that is no XML, a project without a generation, and one with a document type all have
    // to end in the same fallback, not in an error.
    for (const char* content : { "not xml at all", "<PROJECT/>", "<!DOCTYPE x [<!ENTITY a 'b'>]><PROJECT/>" })
    {
        SCOPED_TRACE (content);
        const auto broken = entryFor ("broken.hxv", content);
        EXPECT_EQ (broken.genre, "Project");
        EXPECT_TRUE (broken.prompt.isEmpty());
    }
}

TEST_F (RecentFilesPanelEntryTest, RenderReportsAndMetadataFillTheDetailLineAndTooltip)
{
    // The report is written before entryFor gets to create the folder, so the folder has to exist
    // already.
    studio.createDirectory();
    // The key is the bare file name. The values show up below as prompt, generation time, seed,
    // genre, tempo and key.
    cache.midiMetadata["trap_beat.mid"] = { "dark", "2024-05-01 10:00", 42, "trap", 140, "C minor" };
    studio.getChildFile ("trap_beat_render_report.json")
        .replaceWithText (R"({"audio_analysis": {"genre_match_score": 0.5, "drums": {"drums_present": true}}})");
    const auto song = entryFor ("trap_beat.mid");

    EXPECT_EQ (RecentFilesPanel::FileListBox::detailLine (song), "trap | 140 BPM | C minor | Audit 50% +Drums | seed 42 | dark");
    const auto tooltip = RecentFilesPanel::FileListBox::tooltipText (song);
    EXPECT_TRUE (tooltip.startsWith ("Trap beat [Generated Songs]\n" + song.file.getFullPathName() + "\nModified: "));
    EXPECT_TRUE (tooltip.contains ("\nSeed: 42\nGenerated: 2024-05-01 10:00\nPrompt: dark\n"
                                   "Analysis: genre_match=0.50, drums=yes\n\nDouble-click to open\nRight-click for options"));
    EXPECT_TRUE (tooltip.endsWith ("Double-click to open\nRight-click for options"));

    struct Report
    {
        const char* json;
        bool hasScore;
        const char* audit;
    };

    // Zero is a real score, so a separate flag tells it from a missing one. 1.7 is capped at 100%,
    // while a negative number, a quoted number, a list and cut-off JSON all count as no score.
    const Report reports[] = {
        { R"({"audio_analysis": {"genre_match_score": 0}})", true, "Audit 0%" },
        { R"({"audio_analysis": {"genre_match_score": 1.7}})", true, "Audit 100%" },
        { R"({"audio_analysis": {"genre_match_score": -0.5}})", false, "" },
        { R"({"audio_analysis": {"genre_match_score": "0.9"}})", false, "" },
        { R"({"audio_analysis": [1, 2]})", false, "" },
        { "{ cut", false, "" },
    };

    for (const auto& r : reports)
    {
        SCOPED_TRACE (r.json);
        // The same report is rewritten in each round while the cache stays, so the entry has to
        // follow the current text.
        studio.getChildFile ("plain_render_report.json").replaceWithText (r.json);
        const auto entry = entryFor ("plain.mid");
        EXPECT_EQ (entry.hasGenreMatchScore, r.hasScore);
        EXPECT_EQ (RecentFilesPanel::FileListBox::detailLine (entry).contains ("Audit"), r.hasScore);

        if (r.hasScore)
        {
            EXPECT_TRUE (RecentFilesPanel::FileListBox::detailLine (entry).endsWith (r.audit));
        }
    }
}

TEST_F (RecentFilesPanelEntryTest, AudioAndProjectRowsSayWhatTheyAreAndHowToOpenThem)
{
    const auto stem = entryFor ("stems/bass.flac");
    EXPECT_EQ (RecentFilesPanel::FileListBox::detailLine (stem), "FLAC | Stem / Take");
    EXPECT_TRUE (RecentFilesPanel::FileListBox::tooltipText (stem).contains (
        "Folder: stems/\n\nDouble-click to add as Audio Track (keeps current project)\nRight-click for options"));

    const auto master = entryFor ("song_master.wav");
    EXPECT_EQ (RecentFilesPanel::FileListBox::detailLine (master), "WAV | Master / Mix");
    EXPECT_TRUE (RecentFilesPanel::FileListBox::tooltipText (master).endsWith (
        "\n\nDouble-click to add as Audio Track or audition Master Reference WAV\nRight-click for options"));

    // A project at the top with nothing known: four lines, the empty line and the two hints.
    const auto project = entryFor ("lofi_session.hxv", "<PROJECT><GENERATION genre=\"jazz\"/></PROJECT>");
    EXPECT_EQ (RecentFilesPanel::FileListBox::detailLine (project), "Orvane Project");
    const auto lines = juce::StringArray::fromLines (RecentFilesPanel::FileListBox::tooltipText (project));
    // Title, path, time, size, the empty line and two hints make seven. A file at the top of the
    // studio gets no "Folder:" line, unlike the stem above.
    ASSERT_EQ (lines.size(), 7);
    EXPECT_EQ (lines[0], "Lofi session [Projects]");
    EXPECT_EQ (lines[1], project.file.getFullPathName());
    EXPECT_EQ (lines[2], "Modified: " + juce::Time (project.modifiedMs).toString (true, true, true, false));
    EXPECT_EQ (lines[3], "Size: " + project.sizeText);
    EXPECT_EQ (lines[4], "");
    EXPECT_EQ (lines[5], "Double-click to open");
    EXPECT_EQ (lines[6], "Right-click for options");
}
