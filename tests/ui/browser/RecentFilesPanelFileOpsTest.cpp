/*
 * Deletes, renames, exports and renders real files in a temporary folder, then compares what is on
 * disk and the wording of each alert. The desktop Trash is redirected into that folder and the
 * file manager is replaced by a stub. Alerts appear asynchronously, so a test starts an action,
 * waits for an alert by its title, answers it by button name, and then waits for the next alert or
 * the rescan. Actions on the selected file need list() and then select() first, while
 * renameStudioFile and exportCopyChosen are static and take their files directly.
 */
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/StudioFilesTestSupport.h"

#include "main/generation/GenerationFixtures.h"
#include "util/DesktopTrash.h"
#include "util/FileManagerLauncher.h"
#include "ui/PostedMessages.h"

#include <unistd.h>

using namespace studiofilestest;
using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
class RecentFilesPanelFileOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setSize (1100, 640);
        UserInput::showOnDesktop (panel);
    }

    void TearDown() override { closeAlerts(); }

    // Call this after writing the files and before select(), which searches the scanned list. A
    // failed check returns from this helper only; the test body carries on.
    void list (int expected)
    {
        panel.setStudioFolder (studio);
        panel.rescan (true);
        ASSERT_TRUE (waitForScan (panel, expected));
    }

    void select (const juce::String& name) { panel.getFileList().selectRow (rowOf (panel, name)); }

    // The Trash keeps the files under "files" and one record for each under "info", with
    // ".trashinfo" added to the name.
    juce::File trashed (const juce::String& name) const { return dataHome.getChildFile ("Trash/files/" + name); }

    testsupport::TempFolder temp;
    juce::File studio = temp.getChildFile ("studio");
    juce::File dataHome = temp.getChildFile ("data");
    // Declared after the path it uses and before the panel, so the redirection is in place for the
    // panel's whole life, its destruction included.
    ScopedDataHome scopedDataHome { dataHome };
    // Reports success without starting anything, so no file manager window opens during the tests.
    util::ScopedFileManagerRunner noFileManager { [] (const juce::StringArray&) { return true; } };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    RecentFilesPanel panel { appState, engine };
};

/** A name the Trash cannot take: its ".trashinfo" name would be longer than a file name may be. */
juce::String untrashableName (int i) { return juce::String::repeatedString ("n", 245) + juce::String (i) + ".wav"; }
} // namespace

TEST_F (RecentFilesPanelFileOpsTest, DeleteAsksThenMovesTheFileToTheDesktopTrashWithItsInfo)
{
    writeFile (studio.getChildFile ("stems/Take 1.wav"), 0, "take");
    list (1);
    select ("Take 1.wav");

    click (panel.getDeleteButton());
    auto* question = waitForAlert ("Delete File");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (question), "Are you sure you want to delete:\n\nTake 1.wav\n\nThis will move the file to Trash.");
    testsupport::writeSnapshot (*question, "RecentFilesPanel_delete_question");
    ASSERT_TRUE (answer (question, "Cancel"));
    EXPECT_TRUE (studio.getChildFile ("stems/Take 1.wav").existsAsFile());

    // The row is not selected again: cancelling has to leave the selection alone, or there would
    // be no file to ask about here.
    panel.deleteSelectedFile();
    ASSERT_TRUE (answer (waitForAlert ("Delete File"), "Delete"));
    ASSERT_TRUE (waitForScan (panel, 0));
    EXPECT_FALSE (studio.getChildFile ("stems/Take 1.wav").exists());
    EXPECT_EQ (trashed ("Take 1.wav").loadFileAsString(), "take");

    const auto info = juce::StringArray::fromLines (dataHome.getChildFile ("Trash/info/Take 1.wav.trashinfo").loadFileAsString());
    EXPECT_EQ (info[0], "[Trash Info]");
    // The record holds the full original path, percent-encoded but with its slashes kept, so
    // "stems/Take 1.wav" ends in "/stems/Take%201.wav".
    EXPECT_EQ (info[1], "Path=" + util::percentEncodePath (studio.getChildFile ("stems/Take 1.wav").getFullPathName()));
    EXPECT_TRUE (info[1].endsWith ("/stems/Take%201.wav"));
    EXPECT_TRUE (info[2].startsWith ("DeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-")));
    // The sample date serves only as a measure of length: a date and time to the second, with no
    // zone after it.
    EXPECT_EQ (info[2].length(), juce::String ("DeletionDate=2024-01-01T10:00:00").length());
}

TEST_F (RecentFilesPanelFileOpsTest, TheTrashKeepsEveryNameAndCountsAGoneFileAsMoved)
{
    // Both rounds use the same name. The second file must not replace the first in the Trash, so
    // it gets a number before its extension, "a.2.wav", and its record follows that name.
    for (const char* text : { "first", "second" })
    {
        writeFile (studio.getChildFile ("a.wav"), 0, text);
        ASSERT_TRUE (util::moveToDesktopTrash (studio.getChildFile ("a.wav")));
    }

    EXPECT_EQ (trashed ("a.wav").loadFileAsString(), "first");
    EXPECT_EQ (trashed ("a.2.wav").loadFileAsString(), "second");
    EXPECT_TRUE (dataHome.getChildFile ("Trash/info/a.2.wav.trashinfo").existsAsFile());
    // A file that is not there, or an empty path, counts as success, since nothing remains to be
    // moved.
    EXPECT_TRUE (util::moveToDesktopTrash (studio.getChildFile ("never-there.wav")));
    EXPECT_TRUE (util::moveToDesktopTrash (juce::File()));

    // One that cannot be taken stays where it was and leaves no info behind.
    const auto stuck = writeFile (studio.getChildFile (untrashableName (0)));
    // The name has 245 + 1 + 4 = 250 characters, which a file may have. With the 10 of
    // ".trashinfo" it comes to 260, over the usual limit of 255, so the record cannot be created.
    EXPECT_FALSE (util::moveToDesktopTrash (stuck));
    EXPECT_TRUE (stuck.existsAsFile());
    // The two records are those of "a.wav" and "a.2.wav"; the failed move must not add a third.
    EXPECT_EQ (dataHome.getChildFile ("Trash/info").getNumberOfChildFiles ((int) juce::File::findFiles), 2);
}

TEST_F (RecentFilesPanelFileOpsTest, DeleteAllMovesWhatItCanAndReportsTheRest)
{
    for (int i = 0; i < 3; ++i)
        writeFile (studio.getChildFile ("stems/s" + juce::String (i) + "_stem.wav"), 10 + i);

    for (int i = 0; i < 2; ++i)
        writeFile (studio.getChildFile ("stems/" + untrashableName (i)), 20 + i);

    writeFile (studio.getChildFile ("keep.hxv"), 30, "<PROJECT/>");
    writeFile (studio.getChildFile ("keep.mid"), 40);
    // Three stems, two files the Trash cannot take, and the two "keep" files.
    list (7);

    // An empty list asks nothing.
    searchFor (panel, "nothing matches this");
    panel.deleteAllVisibleFiles();
    // Lets queued messages run first; otherwise a question that was merely late would pass for one
    // never asked.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (findAlert ("Delete All Files"), nullptr);
    searchFor (panel, {});

    // Only what the filter shows.
    panel.setFilter (stemsAndTakes);
    // The five are the three stems and the two long names, all in "stems". The "keep" files are
    // hidden by the filter and have to survive.
    panel.deleteAllVisibleFiles();
    auto* question = waitForAlert ("Delete All Files");
    EXPECT_EQ (messageOf (question), "Are you sure you want to delete ALL 5 visible files?\n\nFiles will be moved to the Trash.");
    ASSERT_TRUE (answer (question, "Delete All"));

    auto* report = waitForAlert ("Partial Deletion");
    ASSERT_NE (report, nullptr);
    const auto tooLong = [] (int i) { return "Could not write the Trash's record of " + untrashableName (i) + ": File name too long"; };
    // Takes the lines after the first blank one, which hold one reason per file. They are checked
    // with contains because the order in which the files are deleted is not part of the promise.
    const auto reasons = juce::StringArray::fromLines (messageOf (report).fromFirstOccurrenceOf ("\n\n", false, false));
    EXPECT_TRUE (messageOf (report).startsWith ("Deleted 3 files.\n2 files could not be deleted:\n\n")) << messageOf (report);
    EXPECT_EQ (reasons.size(), 2);
    EXPECT_TRUE (reasons.contains (tooLong (0)) && reasons.contains (tooLong (1))) << messageOf (report);
    EXPECT_EQ (report->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    // Seven files less the three that went to the Trash.
    ASSERT_TRUE (waitForScan (panel, 4));
    EXPECT_TRUE (studio.getChildFile ("keep.hxv").existsAsFile());
    EXPECT_TRUE (trashed ("s1_stem.wav").existsAsFile());

    // A file that cannot go is reported and the list is left as it was.
    answer (report, "OK");
    select (untrashableName (0));
    panel.deleteSelectedFile();
    ASSERT_TRUE (answer (waitForAlert ("Delete File"), "Delete"));
    EXPECT_EQ (messageOf (waitForAlert ("Delete Failed")), "Could not delete the file.\n\n" + tooLong (0));
}

// A listed file whose folder has since become a link to somewhere else is not the studio's: Delete,
// Delete All and Rename leave it where it really is and say why.
TEST_F (RecentFilesPanelFileOpsTest, NothingOutsideTheStudioFolderIsDeletedOrRenamedThroughALink)
{
    writeFile (studio.getChildFile ("mine.wav"), 10);
    writeFile (studio.getChildFile ("stems/theirs.wav"), 20);
    // The scan has to see "stems" as a real folder. The list is not refreshed after the swap
    // below, so its entry still names a path that looks as if it lies in the studio.
    list (2);

    const auto outside = temp.getChildFile ("outside");
    const auto theirs = writeFile (outside.getChildFile ("theirs.wav"), 0, "not yours");
    ASSERT_TRUE (studio.getChildFile ("stems").deleteRecursively());
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), studio.getChildFile ("stems").getFullPathName().toRawUTF8()), 0);
    // As text this path is inside the studio, but through the link it leads to "outside". The
    // refusal therefore has to rest on where the path really ends.
    const auto listed = studio.getChildFile ("stems/theirs.wav");
    const auto refusal = "theirs.wav is not inside the studio folder (" + studio.getFullPathName() + "), so it is left where it is.";

    // The last argument is the folder the file must lie in. The rename test further down leaves it
    // out and works on the file alone.
    EXPECT_EQ (RecentFilesPanel::renameStudioFile (listed, "renamed", nullptr, studio), refusal);

    select ("theirs.wav");
    // The button stays enabled because the place is checked when it is clicked, not when the row
    // is selected.
    ASSERT_TRUE (panel.getDeleteButton().isEnabled());
    click (panel.getDeleteButton());
    auto* refused = waitForAlert ("Delete Refused");
    ASSERT_NE (refused, nullptr);
    EXPECT_EQ (messageOf (refused), refusal);
    EXPECT_EQ (findAlert ("Delete File"), nullptr) << "nothing is asked of a file that is not deleted";
    testsupport::writeSnapshot (*refused, "RecentFilesPanel_delete_refused");
    answer (refused, "OK");

    panel.renameSelectedFile();
    EXPECT_EQ (messageOf (waitForAlert ("Rename Refused")), refusal);
    answer (findAlert ("Rename Refused"), "OK");

    panel.deleteAllVisibleFiles();
    ASSERT_TRUE (answer (waitForAlert ("Delete All Files"), "Delete All"));
    auto* report = waitForAlert ("Partial Deletion");
    ASSERT_NE (report, nullptr);
    // Delete All carries on past a refusal: "mine.wav" is moved and "theirs.wav" is reported,
    // hence one of each.
    EXPECT_EQ (messageOf (report), "Deleted 1 files.\n1 files could not be deleted:\n\n" + refusal);

    EXPECT_EQ (theirs.loadFileAsString(), "not yours");
    EXPECT_FALSE (trashed ("theirs.wav").exists());
    EXPECT_TRUE (trashed ("mine.wav").existsAsFile());
}

TEST_F (RecentFilesPanelFileOpsTest, RenameKeepsTheFolderAndExtensionAndRefusesWhatIsTaken)
{
    struct Case
    {
        const char* from;
        const char* typed;
        const char* expected; // the new name, or the error
    };

    // The rows share one folder and depend on their order: the first creates "Lead.wav", which the
    // fourth then finds taken. The old extension is added to whatever is typed, so "Lead.wav"
    // becomes "Lead.wav.wav", and a name without one, "beat", gets ".mid". A slash or a tab in the
    // typed name makes the rename fail.
    const Case cases[] = {
        { "Take 1.wav", "  Lead  ", "Lead.wav" },
        { "Take 2.wav", "Lead.wav", "Lead.wav.wav" },
        { "Take 3.wav", "Take 3", "A file with that name already exists." },
        { "Take 4.wav", "Lead", "A file with that name already exists." },
        { "beat", "groove", "groove.mid" },
        { "Take 5.wav", "../escaped", "Could not rename the file." },
        { "Take 6.wav", "a\tb", "Could not rename the file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        const auto file = writeFile (studio.getChildFile ("takes").getChildFile (c.from));
        juce::File renamed;
        const auto error = RecentFilesPanel::renameStudioFile (file, c.typed, &renamed);
        const juce::String expected (c.expected);

        // The error texts end in a full stop and the new names do not, which is how one column can
        // hold both.
        if (expected.endsWith ("."))
        {
            EXPECT_EQ (error, expected);
            EXPECT_TRUE (file.existsAsFile());
        }
        else
        {
            EXPECT_EQ (error, "");
            EXPECT_EQ (renamed, studio.getChildFile ("takes").getChildFile (expected));
            EXPECT_TRUE (renamed.existsAsFile());
            EXPECT_FALSE (file.exists());
        }
    }

    // From "takes", the typed "../escaped" would have landed here, one folder up.
    EXPECT_FALSE (studio.getChildFile ("escaped.wav").exists());
}

TEST_F (RecentFilesPanelFileOpsTest, TheRenameDialogRenamesOnReturnAndChangesNothingOnEscapeOrABlankNameOnItsOwnDisplay)
{
    writeFile (studio.getChildFile ("Take 1.wav"));
    list (1);
    select ("Take 1.wav");

    panel.renameSelectedFile();
    auto* dialog = waitForAlert ("Rename File");
    ASSERT_NE (dialog, nullptr);
    auto* editor = dialog->getTextEditor ("newName");
    ASSERT_NE (editor, nullptr);
    // The editor offers the name without its extension, because the rename puts the extension
    // back.
    EXPECT_EQ (editor->getText(), "Take 1");
    testsupport::writeSnapshot (*dialog, "RecentFilesPanel_rename_dialog");
    UserInput::press (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runUntil ([] { return findAlert ("Rename File") == nullptr; }));
    EXPECT_TRUE (studio.getChildFile ("Take 1.wav").existsAsFile());

    panel.renameSelectedFile();
    dialog = waitForAlert ("Rename File");
    dialog->getTextEditor ("newName")->setText ("   ");
    UserInput::press (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([] { return findAlert ("Rename File") == nullptr; }));
    // The dialog is gone by now, but an error alert could still be queued; running the messages
    // gives it the chance to appear.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_EQ (findAlert ("Rename Failed"), nullptr);
    EXPECT_TRUE (studio.getChildFile ("Take 1.wav").existsAsFile());

    panel.renameSelectedFile();
    dialog = waitForAlert ("Rename File");
    UserInput::click (*dialog->getTextEditor ("newName"));
    // Typing goes in at the caret, so the old name has to be selected for "Lead" to replace it.
    dialog->getTextEditor ("newName")->selectAll();
    UserInput::type (*dialog, "Lead");
    UserInput::press (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitForScan (panel, 1));
    // There is one file before and after the rename, so the count alone cannot show that the list
    // has caught up; the name can.
    ASSERT_TRUE (runUntil ([this] { return panel.getVisibleEntry (0).file.getFileName() == "Lead.wav"; }));
    EXPECT_FALSE (studio.getChildFile ("Take 1.wav").exists());
    EXPECT_EQ (panel.getSelectedIndex(), -1);

    // Its current name is taken.
    select ("Lead.wav");
    panel.renameSelectedFile();
    dialog = waitForAlert ("Rename File");
    UserInput::press (*dialog, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (messageOf (waitForAlert ("Rename Failed")), "A file with that name already exists.");
}

TEST_F (RecentFilesPanelFileOpsTest, ExportCopiesUnderTheChosenNameAndAsksBeforeReplacingAnotherFile)
{
    const auto source = writeFile (studio.getChildFile ("a.wav"), 0, "wave data");
    const auto out = temp.getChildFile ("out");
    out.createDirectory();

    // "b" has no extension and takes ".wav" from the source. The copy is on disk when the call
    // returns, so its content is read at once and only the alert is waited for.
    RecentFilesPanel::exportCopyChosen (source, out.getChildFile ("b"));
    EXPECT_EQ (out.getChildFile ("b.wav").loadFileAsString(), "wave data");
    EXPECT_EQ (messageOf (waitForAlert ("Export Complete")), "File exported successfully to:\n\n" + out.getChildFile ("b.wav").getFullPathName());
    closeAlerts();

    // An extension that was typed is kept, and the bytes are copied without conversion: "b.flac"
    // holds the same data as the source.
    RecentFilesPanel::exportCopyChosen (source, out.getChildFile ("b.flac"));
    EXPECT_EQ (out.getChildFile ("b.flac").loadFileAsString(), "wave data");
    closeAlerts();

    // "b" again: b.wav is no file the user picked, so it is asked about first.
    out.getChildFile ("b.wav").replaceWithText ("keep me");
    RecentFilesPanel::exportCopyChosen (source, out.getChildFile ("b"));
    auto* replace = waitForAlert ("Replace File");
    EXPECT_EQ (messageOf (replace), "b.wav already exists. Replace it?");
    ASSERT_TRUE (answer (replace, "Cancel"));
    EXPECT_EQ (out.getChildFile ("b.wav").loadFileAsString(), "keep me");

    RecentFilesPanel::exportCopyChosen (source, out.getChildFile ("b"));
    ASSERT_TRUE (answer (waitForAlert ("Replace File"), "Replace"));
    EXPECT_EQ (out.getChildFile ("b.wav").loadFileAsString(), "wave data");
    closeAlerts();

    // A file the user picked is replaced as picked; a place that cannot be written is reported.
    RecentFilesPanel::exportCopyChosen (source, out.getChildFile ("b.flac"));
    EXPECT_EQ (findAlert ("Replace File"), nullptr);
    closeAlerts();
    // The source is a file, so nothing can be created beneath it, which makes this destination
    // fail whatever the user's permissions are.
    RecentFilesPanel::exportCopyChosen (source, source.getChildFile ("inside-a-file.wav"));
    EXPECT_EQ (messageOf (waitForAlert ("Export Failed")), "Could not export the file. Please check the destination path.");
}

TEST_F (RecentFilesPanelFileOpsTest, RenderingASongWritesA24BitWavAt44100AndReportsIt)
{
    const auto song = testsupport::writeMidiSong (studio.getChildFile ("song.mid"), { { "Lead", 0, 0 } }, 1, 120.0);
    const auto output = temp.getChildFile ("song.wav");

    // The output is WAV whatever extension was chosen: "song.mp3" becomes "song.wav", and no
    // ".mp3" file may appear.
    panel.renderChosenFile (song, temp.getChildFile ("song.mp3"));
    EXPECT_EQ (messageOf (waitForAlert ("Exporting...")), "Rendering MIDI to WAV. This may take a moment...");
    ASSERT_NE (waitForAlert ("Export Complete"), nullptr);
    EXPECT_EQ (messageOf (findAlert ("Export Complete")), "Successfully exported to:\n\n" + output.getFullPathName());
    EXPECT_FALSE (temp.getChildFile ("song.mp3").exists());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // createReaderFor hands over ownership of the reader, and gives null when no registered format
    // can read the file.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // More samples than one second holds at 44100, so an empty or cut-off render would fail here.
    EXPECT_GT (reader->lengthInSamples, 44100);
    juce::MemoryBlock header;
    output.loadFileAsData (header);
    // A WAV file starts with "RIFF", then four bytes of size, then "WAVE" at offset 8.
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) header.getData(), 4), "RIFF");
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) header.getData() + 8, 4), "WAVE");
    closeAlerts();

    // "song" again would replace song.wav, which the dialog never showed: asked first, and a
    // cancel leaves the engine as it was.
    const auto playing = testsupport::writeSineWav (temp.getChildFile ("playing.wav"), 0.2f, 0.5);
    // Gives the engine something to lose: if the render had begun before the question was
    // answered, this path would no longer be the loaded one.
    ASSERT_TRUE (engine.getPlayback().loadAudioFile (playing));
    panel.renderChosenFile (song, temp.getChildFile ("song"));
    ASSERT_TRUE (answer (waitForAlert ("Replace File"), "Cancel"));
    EXPECT_EQ (engine.getPlayback().getLoadedAudioFilePath(), playing.getFullPathName());

    const auto broken = writeFile (studio.getChildFile ("broken.mid"), 0, "not midi");
    // The song fails to load before any output is written, so no half-made "broken.wav" may be
    // left behind.
    panel.renderChosenFile (broken, temp.getChildFile ("broken.wav"));
    EXPECT_EQ (messageOf (waitForAlert ("Export Failed")), "Could not load the MIDI file for rendering.");
    EXPECT_FALSE (temp.getChildFile ("broken.wav").exists());
}
