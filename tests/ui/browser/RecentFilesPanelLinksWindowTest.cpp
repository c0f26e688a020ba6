#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "support/DisplayInput.h"
#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/StudioFilesTestSupport.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/FileManagerLauncher.h"

#include <unistd.h>

using namespace studiofilestest;
using testsupport::runUntil;

namespace
{
void link (const juce::File& at, const juce::String& target)
{
    at.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

juce::StringArray listedNames (RecentFilesPanel& panel)
{
    juce::StringArray names;

    for (int i = 0; i < panel.getNumVisibleEntries(); ++i)
        names.add (panel.getVisibleEntry (i).file.getFileName());

    names.sort (false);
    return names;
}
juce::Button* buttonOf (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}
} // namespace

// A studio folder holding links to /, to a folder outside and back up, and folders deeper than the
// walk goes: the window's Files view lists each of the studio's own files once, soon, says why it
// did not look deeper, and refuses to delete a listed file whose folder has become a link outside while Delete asked.
TEST (RecentFilesPanelInTheWindow, AStudioFolderWithLinksListsItsOwnFilesOnceAndDeletesNothingOutsideMovingThePointer)
{
    closeAlerts();
    testsupport::TempFolder temp;
    const ScopedDataHome dataHome { temp.getChildFile ("data") };
    util::ScopedFileManagerRunner noFileManager { [] (const juce::StringArray&) { return true; } };
    const auto studio = temp.getChildFile ("studio");
    const auto outside = temp.getChildFile ("outside");

    writeFile (studio.getChildFile ("song.mid"), 30);
    writeFile (studio.getChildFile ("stems/bass_stem.wav"), 20);
    writeFile (outside.getChildFile ("holiday.wav"), 10, "not the studio's");
    juce::String deep;
    for (int level = 0; level < 26; ++level)
        deep << "level" << level << "/";
    writeFile (studio.getChildFile (deep + "too deep.wav"), 5);

    link (studio.getChildFile ("whole disk"), "/");
    link (studio.getChildFile ("elsewhere"), outside.getFullPathName());
    link (studio.getChildFile ("up"), "..");
    link (studio.getChildFile ("stems/loop"), "..");

    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    window.setSize (1100, 700);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (runUntil ([&] { return window.isShowing(); }, 30000));

    auto& workspace = *window.getWorkspace();
    workspace.setStudioFolder (studio);
    display.click (workspace.getViewTab (4));
    auto& files = *workspace.getFilesPanel();
    ASSERT_TRUE (runUntil ([&] { return files.isShowing() && ! files.isScanRunning() && files.getNumVisibleEntries() > 0; },
                           30000));

    EXPECT_EQ (listedNames (files), juce::StringArray ({ "bass_stem.wav", "song.mid" }));
    EXPECT_TRUE (files.getWalkNoteLabel().isShowing());
    EXPECT_EQ (files.getWalkNoteLabel().getText(), "Folders more than 24 levels deep were not searched.");
    testsupport::writeSnapshot (window, "StudioFiles_links_window");

    // Delete asks first. The panel rescans its folder every few seconds, and one that ran after the
    // stem's folder changed would take the stem off the list before a click could reach it: the
    // folder changes while the question is shown, and the answer is checked against it.
    const int row = rowOf (files, "bass_stem.wav");
    ASSERT_GE (row, 0);
    auto& list = files.getFileList();
    display.clickAt (list.localPointToGlobal (list.getRowPosition (row, true).getCentre()));
    ASSERT_TRUE (runUntil ([&] { return files.getDeleteButton().isEnabled(); }, 30000));
    display.click (files.getDeleteButton());
    auto* question = waitForAlert ("Delete File");
    ASSERT_NE (question, nullptr);

    // The listed stem's folder becomes a link to the outside folder, which holds a file of that name.
    ASSERT_TRUE (studio.getChildFile ("stems").deleteRecursively());
    link (studio.getChildFile ("stems"), outside.getFullPathName());
    ASSERT_TRUE (outside.getChildFile ("holiday.wav").moveFileTo (outside.getChildFile ("bass_stem.wav")));
    auto* confirm = buttonOf (*question, "Delete");
    ASSERT_NE (confirm, nullptr);
    display.click (*confirm);

    auto* refused = waitForAlert ("Delete Refused");
    ASSERT_NE (refused, nullptr);
    EXPECT_EQ (messageOf (refused), "bass_stem.wav is not inside the studio folder (" + studio.getFullPathName()
                                        + "), so it is left where it is.");
    testsupport::writeSnapshot (*refused, "StudioFiles_links_delete_refused");
    EXPECT_EQ (outside.getChildFile ("bass_stem.wav").loadFileAsString(), "not the studio's");
    closeAlerts();
    window.removeFromDesktop();
}
